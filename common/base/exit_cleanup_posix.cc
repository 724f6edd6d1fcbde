#include "base/exit_cleanup_posix.h"

#include <cstdlib>
#include <iterator>
#include <stdexcept>

namespace korvale {

namespace {

constexpr int caught_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int caught_count = static_cast<int>(std::size(caught_signals));
constexpr CleanupStage stages[] = {CleanupStage::files, CleanupStage::terminal, CleanupStage::after_terminal};

// More than the program ever pushes at once.
constexpr int capacity = 8;

enum : sig_atomic_t { free_slot, pushed, ran };

// Plain data, so that a handler may read it; changed only with the signals
// held back.
struct Slot {
  volatile sig_atomic_t state = free_slot;
  CleanupStage stage = CleanupStage::files;
  CleanupFunction function = nullptr;
  void* context = nullptr;
  unsigned long order = 0;
};
Slot slots[capacity];
unsigned long pushes = 0;

struct sigaction previous_actions[caught_count];
bool caught[caught_count] = {};
bool exit_hook_registered = false;

sigset_t caught_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : caught_signals) sigaddset(&set, signal_number);
  return set;
}

// Every step still owed: stage by stage, the last pushed first.
// Async-signal-safe.
void run_steps(int signal_number) {
  for (const CleanupStage stage : stages) {
    for (;;) {
      Slot* next = nullptr;
      for (Slot& slot : slots) {
        if (slot.state == pushed && slot.stage == stage && (next == nullptr || slot.order > next->order)) {
          next = &slot;
        }
      }
      if (next == nullptr) break;
      next->state = ran;
      next->function(next->context, signal_number);
    }
  }
}

extern "C" void on_caught_signal(int signal_number) {
  run_steps(signal_number);
  // The signal is held back while its handler runs: raised again, it waits
  // for the default action, which takes it once it is let through.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  raise(signal_number);
  sigset_t own;
  sigemptyset(&own);
  sigaddset(&own, signal_number);
  sigprocmask(SIG_UNBLOCK, &own, nullptr);
}

extern "C" void run_steps_at_exit() {
  const HeldCleanupSignals held;
  run_steps(0);
}

void catch_signals() {
  struct sigaction action {};
  action.sa_handler = on_caught_signal;
  // A second signal waits until the steps of the first have run.
  action.sa_mask = caught_set();
  action.sa_flags = 0;
  for (int i = 0; i < caught_count; ++i) {
    // What is in force decides, not what was set before: a child of a
    // process that caught the signals may have set them back to their
    // defaults.
    struct sigaction current {};
    if (sigaction(caught_signals[i], nullptr, &current) != 0) continue;
    if (current.sa_handler == on_caught_signal) {
      caught[i] = true;
      continue;
    }
    // A signal ignored (nohup) stays ignored.
    if (current.sa_handler == SIG_IGN) continue;
    previous_actions[i] = current;
    caught[i] = sigaction(caught_signals[i], &action, nullptr) == 0;
  }
}

void release_signals() {
  for (int i = 0; i < caught_count; ++i) {
    if (caught[i]) sigaction(caught_signals[i], &previous_actions[i], nullptr);
    caught[i] = false;
  }
}

}  // namespace

CleanupStep::CleanupStep(CleanupStage stage, CleanupFunction function, void* context) {
  const HeldCleanupSignals held;
  slot_ = 0;
  while (slot_ < capacity && slots[slot_].state != free_slot) ++slot_;
  if (slot_ == capacity) throw std::logic_error("Too many clean-up steps at once");
  Slot& slot = slots[slot_];
  slot.stage = stage;
  slot.function = function;
  slot.context = context;
  slot.order = ++pushes;
  slot.state = pushed;
  catch_signals();
  if (!exit_hook_registered) exit_hook_registered = std::atexit(run_steps_at_exit) == 0;
}

CleanupStep::~CleanupStep() {
  const HeldCleanupSignals held;
  slots[slot_].state = free_slot;
  for (const Slot& slot : slots) {
    if (slot.state != free_slot) return;
  }
  release_signals();
}

HeldCleanupSignals::HeldCleanupSignals() {
  const sigset_t held = caught_set();
  sigprocmask(SIG_BLOCK, &held, &previous_);
}

HeldCleanupSignals::~HeldCleanupSignals() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace korvale
