#pragma once

// A forked child for the POSIX tests, which exits with what its work returns.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace korvale::testing {

/// A child that the test binary's start left ignoring a signal (nohup
/// ignores SIGHUP) is ended by them all again, as a program started from a
/// terminal is.
inline void default_terminating_signals() {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal_number, SIG_DFL);
}

struct ChildEnd {
  /// As waitpid gives it; -1 when no child could be started.
  int status = -1;
  /// The most memory it held, in KiB (with what it shared of the parent's).
  long max_resident_kib = 0;
};

/// Runs `work` in a forked child with the terminating signals at their
/// defaults; SIGALRM ends it after `watchdog_seconds`, should it wait.
template <typename Work>
ChildEnd run_in_child(const Work& work, unsigned watchdog_seconds = 10) {
  const pid_t child = fork();
  if (child == 0) {
    default_terminating_signals();
    alarm(watchdog_seconds);
    _exit(work());
  }
  ChildEnd end;
  rusage usage{};
  if (child > 0 && wait4(child, &end.status, 0, &usage) == child) end.max_resident_kib = usage.ru_maxrss;
  return end;
}

}  // namespace korvale::testing
