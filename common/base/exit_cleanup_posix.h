#pragma once

// Clean-up that must happen however the process ends, on POSIX: at exit()
// (and the return from main), and on SIGINT, SIGTERM, SIGHUP or SIGQUIT,
// after which the signal ends the process with its default action, so the
// status says which signal it was. Each part of the program pushes its steps
// and pops them when they are no longer owed; one set of handlers runs them
// all, so no step depends on the order in which the objects that pushed them
// go.

#include <signal.h>

namespace korvale {

/// The order in which the steps run: stage by stage, in this order, and
/// within a stage the last pushed first.
enum class CleanupStage {
  /// Removing what half-done file work left, such as a temporary file.
  files,
  /// Giving the terminal back its own mode and colours.
  terminal,
  /// Writing to the terminal once it has its own mode back.
  after_terminal,
};

/// A step gets its context and the signal that ends the process, or 0 at
/// exit. On a signal it runs inside the handler, with the other signals
/// above held back, so it may then make only async-signal-safe calls
/// (write_all() is one); at exit it may do anything.
using CleanupFunction = void (*)(void* context, int signal_number);

/// A step pushed while the object lives; its end pops it, whichever steps
/// went before or stay. A step runs once at most. A forked child has the
/// steps too, so one that only its own process may take checks the process.
/// While any step is pushed the four signals are caught, except one that
/// the process was started ignoring (as under nohup), which stays ignored;
/// when the last step goes, the actions from before are back.
class CleanupStep {
 public:
  CleanupStep(CleanupStage stage, CleanupFunction function, void* context = nullptr);
  ~CleanupStep();

  CleanupStep(const CleanupStep&) = delete;
  CleanupStep& operator=(const CleanupStep&) = delete;

 private:
  int slot_;
};

/// Holds the four signals back while it lives; one that came meanwhile is
/// taken when it goes. For a change that a step must never see half made.
class HeldCleanupSignals {
 public:
  HeldCleanupSignals();
  ~HeldCleanupSignals();

  HeldCleanupSignals(const HeldCleanupSignals&) = delete;
  HeldCleanupSignals& operator=(const HeldCleanupSignals&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace korvale
