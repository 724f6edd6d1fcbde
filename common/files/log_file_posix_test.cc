// The POSIX log file work on real folders; the record of a signal in a
// forked child that the signal ends.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "log_file.h"
#include "scratch_folder.h"

namespace korvale {
namespace {

// Reads with the standard library rather than LogFile::read, so the checks do not lean on the code
// under test. A file that cannot be opened gives an empty text.
std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(PosixLogFile, AppendsReadsAndReplacesButNeverMakesTheFolder) {
  const testing::ScratchFolder scratch;
  const std::unique_ptr<LogFile> file = make_system_log_file();
  // The "store" folder is never made, so the path lacks its parent as well as the file.
  const std::string missing = file->joined(file->joined(scratch.path().string(), "store"), "runs.log");
  EXPECT_FALSE(file->append(missing, "a line\n").ok());
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "store"));
  EXPECT_FALSE(file->read(missing).exists);

  const std::string path = file->joined(scratch.path().string(), "runs.log");
  ASSERT_TRUE(file->append(path, "one\n").ok());
  ASSERT_TRUE(file->append(path, "two\n").ok());
  const TextFile read = file->read(path);
  EXPECT_TRUE(read.exists);
  EXPECT_EQ(read.text, "one\ntwo\n");
  ASSERT_TRUE(file->replace(path, "two\n").ok());
  EXPECT_EQ(contents(path), "two\n");
  // The new file took the old one's place: nothing else is left.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()), {}), 1);
  EXPECT_TRUE(std::regex_match(file->now(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << file->now();
}

// Each signal gets a child of its own, because raising it must end the process; the parent then
// judges how the child died and what the log holds.
TEST(PosixLogFile, ASignalThatEndsTheProcessAppendsTheRecordWithTheTimeAndTheSignal) {
  const testing::ScratchFolder scratch;
  const std::string path = (scratch.path() / "runs.log").string();
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    // Starts each round without a log, since the pattern below must match the whole text, with one
    // record in it.
    std::filesystem::remove(path);
    const std::time_t before = std::time(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const std::unique_ptr<LogFile> file = make_system_log_file();
      // The log has to be there before the signal, which adds to an existing log only. The exit
      // codes tell the steps apart: 3 is a failed append, 4 a signal that was survived. _exit
      // keeps the child from running the destructors and exit handlers copied from the parent,
      // which would remove the scratch folder.
      if (!file->append(path, "started\n").ok()) _exit(3);
      file->on_interrupt(path, "@TIME@ daysetup: interrupted by @SIGNAL@\n", "");
      raise(signal_number);
      _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Holds only if the signal itself killed the child: a handler that wrote the record and then
    // exited normally would fail here.
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), signal_number);
    const std::string text = contents(path);
    std::smatch match;
    // The 19 characters are the length of "2026-05-15 14:03:09"; a placeholder left in place, such
    // as "@TIME@" with its 6, does not match.
    ASSERT_TRUE(
        std::regex_match(text, match, std::regex(R"(started\n(.{19}) daysetup: interrupted by (SIG\w+)\n)")))
        << text;
    EXPECT_EQ(match[2], signal_number == SIGINT    ? "SIGINT"
                        : signal_number == SIGTERM ? "SIGTERM"
                        : signal_number == SIGHUP  ? "SIGHUP"
                                                   : "SIGQUIT");
    // The handler's own reckoning of the local time agrees with the C
    // library's, to the minute before or after the signal.
    const std::time_t after = std::time(nullptr);
    auto minute = [](std::time_t at) {
      std::tm local{};
      localtime_r(&at, &local);
      char stamp[32];
      std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M", &local);
      return std::string(stamp);
    };
    // The first 16 characters stop at the minute. Should the clock turn during the round, with
    // before at 14:03:59 and after at 14:04:00, either minute is accepted.
    const std::string stamped = match[1].str().substr(0, 16);
    EXPECT_TRUE(stamped == minute(before) || stamped == minute(after)) << stamped << " " << minute(before);
  }
}

// The first round has no log and expects none to be made; the second has one and withdraws the
// record before the signal comes.
TEST(PosixLogFile, ASignalWritesNoLogThatIsNotThereAndNothingOnceTheRunEnded) {
  const testing::ScratchFolder scratch;
  const std::string path = (scratch.path() / "runs.log").string();
  for (const bool ended : {false, true}) {
    std::filesystem::remove(path);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const std::unique_ptr<LogFile> file = make_system_log_file();
      if (ended && !file->append(path, "started\n").ok()) _exit(3);
      file->on_interrupt(path, "@TIME@ interrupted by @SIGNAL@\n", "");
      // Empty texts take the place of the record set just above, which is how a run that has ended
      // withdraws it.
      if (ended) file->on_interrupt({}, {}, {});
      raise(SIGTERM);
      _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Even with nothing to record, the signal must still end the process.
    EXPECT_TRUE(WIFSIGNALED(status));
    if (ended) {
      EXPECT_EQ(contents(path), "started\n") << "an ended run recorded an interrupt";
    } else {
      EXPECT_FALSE(std::filesystem::exists(path)) << "the record made a log";
    }
  }
}

}  // namespace
}  // namespace korvale
