// The clean-up steps in a forked child, which reports through a pipe what
// its steps did as they ran, and then ends by exit() or by a signal.

#include "base/exit_cleanup_posix.h"

#include <gtest/gtest.h>

#include <csignal>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/write_all_posix.h"

namespace korvale {
namespace {

// The child's end of the pipe.
int said_fd = -1;

void say(const char* text) { write_all(said_fd, text, std::char_traits<char>::length(text)); }

// A step that says its name and the signal it got. Async-signal-safe.
void say_step(void* name, int signal_number) {
  say(static_cast<const char*>(name));
  // The digits are set by hand in a local array, since std::to_string() may allocate, which a
  // signal handler must not do. Two places hold 0 to 99: SIGTERM, 15, gives " 15", and a run at
  // exit, with 0, gives " 00".
  char number[] = " 00\n";
  number[1] = static_cast<char>('0' + signal_number / 10);
  number[2] = static_cast<char>('0' + signal_number % 10);
  say(number);
}

// Arrays rather than string literals, because a step takes a plain void* and a literal is const.
char files_step[] = "files";
char other_files_step[] = "other files";
char terminal_step[] = "terminal";
char report_step[] = "report";

struct Ended {
  int status = -1;
  std::string said;
};

/// Runs `body` in a forked child, which ends with status 0 when the body
/// returns.
Ended in_child(const std::function<void()>& body) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) throw std::runtime_error("pipe");
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    close(pipe_ends[0]);
    said_fd = pipe_ends[1];
    const rlimit no_core{0, 0};
    // SIGQUIT dumps core by default; a limit of zero keeps a core file from being written.
    setrlimit(RLIMIT_CORE, &no_core);
    body();
    // _exit() skips the exit handlers and stream buffers copied from the test program, so nothing
    // of the parent's is run or printed twice.
    _exit(0);
  }
  // The read below ends only when no write end is open, so the parent has to close its own first
  // or it would wait for ever.
  close(pipe_ends[1]);
  Ended ended;
  char buffer[256];
  // Reads to the end before waitpid(): a child that fills the pipe blocks in its write, and a
  // parent already waiting for it would never return.
  for (ssize_t count; (count = read(pipe_ends[0], buffer, sizeof buffer)) != 0;) {
    if (count > 0) ended.said.append(buffer, static_cast<std::size_t>(count));
    if (count < 0 && errno != EINTR) break;
  }
  close(pipe_ends[0]);
  waitpid(child, &ended.status, 0);
  return ended;
}

// True only for a process that a signal killed: one that caught SIGTERM and called exit(143) does
// not pass.
bool ended_by(int status, int signal_number) {
  return WIFSIGNALED(status) && WTERMSIG(status) == signal_number;
}

// The expected form of what say_step() writes: said("files", 2) is "files 02\n".
std::string said(const std::string& text, int signal_number) {
  return text + " " + (signal_number < 10 ? "0" : "") + std::to_string(signal_number) + "\n";
}

TEST(ExitCleanup, ASignalRunsTheStepsStageByStageTheLastPushedFirstAndEndsTheProcess) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(signal_number);
    const Ended ended = in_child([signal_number] {
      // Declared from the latest stage to the earliest, so the run expected below is the exact
      // reverse of these lines.
      const CleanupStep report(CleanupStage::after_terminal, say_step, report_step);
      const CleanupStep terminal(CleanupStage::terminal, say_step, terminal_step);
      const CleanupStep files(CleanupStage::files, say_step, files_step);
      const CleanupStep other_files(CleanupStage::files, say_step, other_files_step);
      raise(signal_number);
      say("not ended\n");
    });
    EXPECT_TRUE(ended_by(ended.status, signal_number)) << "status " << ended.status;
    EXPECT_EQ(ended.said, said("other files", signal_number) + said("files", signal_number) +
                              said("terminal", signal_number) + said("report", signal_number));
  }
}

// A child of a process whose steps caught the signals may set them back to
// their defaults; a step it pushes then catches them again.
TEST(ExitCleanup, AStepCatchesTheSignalsAgainInAChildThatSetThemBackToTheirDefaults) {
  // Pushed before the fork, so the child inherits it with the rest of the memory; its text is
  // expected after that of the child's own, later step.
  const CleanupStep parents(CleanupStage::files, say_step, other_files_step);
  const Ended ended = in_child([] {
    std::signal(SIGTERM, SIG_DFL);
    const CleanupStep files(CleanupStage::files, say_step, files_step);
    raise(SIGTERM);
    say("not ended\n");
  });
  EXPECT_TRUE(ended_by(ended.status, SIGTERM)) << "status " << ended.status;
  EXPECT_EQ(ended.said, said("files", SIGTERM) + said("other files", SIGTERM));
}

TEST(ExitCleanup, AStepPoppedInAnyOrderDoesNotRun) {
  const Ended ended = in_child([] {
    // std::optional lets a step go before its scope ends: first leaves from below second, third
    // from the top, and fourth is pushed after both.
    std::optional<CleanupStep> first(std::in_place, CleanupStage::files, say_step, files_step);
    const CleanupStep second(CleanupStage::files, say_step, other_files_step);
    std::optional<CleanupStep> third(std::in_place, CleanupStage::terminal, say_step, terminal_step);
    first.reset();
    third.reset();
    const CleanupStep fourth(CleanupStage::terminal, say_step, report_step);
    raise(SIGTERM);
  });
  EXPECT_TRUE(ended_by(ended.status, SIGTERM)) << "status " << ended.status;
  EXPECT_EQ(ended.said, said("other files", SIGTERM) + said("report", SIGTERM));
}

// A signal that comes while the steps run at exit waits for them, and runs
// none of them again.
TEST(ExitCleanup, AtExitTheStepsRunOnceAndASignalMeanwhileWaits) {
  const Ended ended = in_child([] {
    // Declared in stage order, so here the stage outweighs the order of pushing: last pushed first
    // alone would put the report first.
    const CleanupStep files(CleanupStage::files, say_step, files_step);
    const CleanupStep terminal(CleanupStage::terminal, say_step, terminal_step);
    const CleanupStep signalling(CleanupStage::after_terminal, [](void*, int signal_number) {
      say_step(report_step, signal_number);
      kill(getpid(), SIGTERM);
      say("the signal waits\n");
    });
    // std::exit() does not unwind the stack, so the three steps are still pushed when the exit
    // handlers run. The status expected is that of SIGTERM, not 0.
    std::exit(0);
  });
  EXPECT_TRUE(ended_by(ended.status, SIGTERM)) << "status " << ended.status;
  EXPECT_EQ(ended.said, said("files", 0) + said("terminal", 0) + said("report", 0) + "the signal waits\n");
}

TEST(ExitCleanup, TheActionsFromBeforeAreBackWhenTheLastStepGoesAndAnIgnoredSignalStaysIgnored) {
  const Ended ended = in_child([] {
    const auto handler = [](int signal_number) {
      struct sigaction action {};
      // With a null new action this only reads the present one.
      sigaction(signal_number, nullptr, &action);
      return action.sa_handler;
    };
    // Ignored before the first push, as a program started under nohup finds it; the raise() below
    // must then return.
    signal(SIGHUP, SIG_IGN);
    {
      const CleanupStep files(CleanupStage::files, say_step, files_step);
      const CleanupStep terminal(CleanupStage::terminal, say_step, terminal_step);
      say(handler(SIGTERM) != SIG_DFL ? "caught\n" : "not caught\n");
      raise(SIGHUP);
      say(handler(SIGHUP) == SIG_IGN ? "still ignored\n" : "not ignored\n");
    }
    say(handler(SIGTERM) == SIG_DFL && handler(SIGHUP) == SIG_IGN ? "as before\n" : "changed\n");
  });
  EXPECT_TRUE(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 0) << "status " << ended.status;
  EXPECT_EQ(ended.said, "caught\nstill ignored\nas before\n");
}

TEST(ExitCleanup, ASignalWhileHeldComesWhenReleased) {
  const Ended ended = in_child([] {
    const CleanupStep files(CleanupStage::files, say_step, files_step);
    {
      // SIGINT stays pending until this scope closes, so "held" comes before the step's text;
      // files, in the outer scope, is still pushed then.
      const HeldCleanupSignals held;
      raise(SIGINT);
      say("held\n");
    }
    say("not ended\n");
  });
  EXPECT_TRUE(ended_by(ended.status, SIGINT)) << "status " << ended.status;
  EXPECT_EQ(ended.said, "held\n" + said("files", SIGINT));
}

}  // namespace
}  // namespace korvale
