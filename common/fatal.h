#pragma once

// Fatal errors: the program stops at once, shows the message, waits for a key
// and returns to the system with status 2.

#include <functional>
#include <stdexcept>
#include <string>

namespace korvale {

class Screen;

class FatalError : public std::runtime_error {
 public:
  /// `cause`, when given, is shown on a line of its own after the message.
  explicit FatalError(const std::string& message, std::string cause = {})
      : std::runtime_error(message), cause_(std::move(cause)) {}
  const std::string& cause() const { return cause_; }

 private:
  std::string cause_;
};

/// Runs a program body and returns its exit status. A FatalError shows its
/// message, its cause, "Hit any key to return to system", waits for a key and
/// gives status 2; input that ends at a wait shows one line and gives 2.
int run_guarded(Screen& screen, const std::function<int()>& body);

}  // namespace korvale
