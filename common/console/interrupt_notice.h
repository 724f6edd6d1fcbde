#pragma once

// What the terminal says when a signal ends a run that changes files: a
// notice of what the run leaves, shown once the terminal has its own mode
// back, on a new line. Nothing is shown when the terminal hung up (SIGHUP),
// when the output is no terminal any more, or while no notice is armed.

#include <memory>
#include <string_view>

namespace korvale {

class InterruptNotice {
 public:
  virtual ~InterruptNotice() = default;

  /// From now on a signal that ends the process shows `notice` (one or more
  /// lines, without their last line break), between line breaks; empty: from
  /// now on nothing. Each call takes the place of the last one.
  virtual void arm(std::string_view notice) = 0;
};

/// The platform's notice, registered for the terminating signals while it
/// lives (POSIX); the Windows console shows none.
std::unique_ptr<InterruptNotice> make_system_interrupt_notice();

}  // namespace korvale
