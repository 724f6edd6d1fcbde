// The POSIX log file work on real folders; the record of a signal in a
// forked child that the signal ends; entries under the log's name that are
// no plain file, in children a watchdog ends should they wait.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "runs/log_file.h"
#include "support/posix_child.h"
#include "support/scratch_folder.h"

namespace korvale {
namespace {

// Its value does not affect the outcome where it is used: read_tail turns away an entry that is
// not plain before it works out where to read.
constexpr std::size_t run_bound = 256 * 1024;

// Reads by way of a stream of its own, past LogFile, so it shows what reached the disk. A file
// that is not there gives an empty text just as an empty one does, so tests of absence ask the
// file system instead.
std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(PosixLogFile, AppendsReadsAndReplacesButNeverMakesTheFolder) {
  const testing::ScratchFolder scratch;
  const std::unique_ptr<LogFile> file = make_system_log_file();
  const std::string missing = file->joined(file->joined(scratch.path().string(), "store"), "runs.log");
  // append opens with O_CREAT, which makes a file but no parent folder, so the open fails and
  // nothing is left behind.
  EXPECT_FALSE(file->append(missing, "a line\n").ok());
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "store"));
  EXPECT_EQ(file->read_tail(missing, 1024).kind, LogKind::missing);

  const std::string path = file->joined(scratch.path().string(), "runs.log");
  ASSERT_TRUE(file->append(path, "one\n").ok());
  // This record goes through the descriptor held since the first one; append mode puts it at the
  // end.
  ASSERT_TRUE(file->append(path, "two\n").ok());
  const LogTail read = file->read_tail(path, 1024);
  EXPECT_EQ(read.kind, LogKind::plain);
  EXPECT_EQ(read.text, "one\ntwo\n");
  EXPECT_EQ(read.size, 8u);
  ASSERT_TRUE(file->replace(path, "two\n").ok());
  EXPECT_EQ(contents(path), "two\n");
  // The new file took the old one's place: nothing else is left.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()), {}), 1);
  EXPECT_TRUE(std::regex_match(file->now(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << file->now();
}

// The log is held open between the records of a run; each record still goes
// to the file under the log's name: after this file work replaced or renamed
// the log, and after the log was erased or linked elsewhere meanwhile.
TEST(PosixLogFile, EachRecordGoesToTheFileUnderTheLogsName) {
  const testing::ScratchFolder scratch;
  const std::unique_ptr<LogFile> file = make_system_log_file();
  const std::string path = file->joined(scratch.path().string(), "runs.log");
  const std::string old = file->joined(scratch.path().string(), "runs.log.old");
  ASSERT_TRUE(file->append(path, "one\n").ok());
  ASSERT_TRUE(file->replace(path, "new\n").ok());
  ASSERT_TRUE(file->append(path, "two\n").ok());
  EXPECT_EQ(contents(path), "new\ntwo\n") << "after a replace";
  ASSERT_EQ(file->rename_unless_taken(path, old), Renamed::done);
  // The set-aside file still has one link, so append's own check would take the held descriptor
  // for a good log. Only because the rename let go of it does this record land in a new runs.log
  // and not in the old file.
  ASSERT_TRUE(file->append(path, "three\n").ok());
  EXPECT_EQ(contents(path), "three\n") << "after the log was set aside";
  EXPECT_EQ(contents(old), "new\ntwo\n");
  // Erased without LogFile knowing: the held descriptor now has a link count of 0, so the next
  // append lets it go and opens the name again, which makes the file.
  std::filesystem::remove(path);
  ASSERT_TRUE(file->append(path, "four\n").ok());
  EXPECT_EQ(contents(path), "four\n") << "after the log was erased";
  // The link count rises to 2. The held descriptor is let go, and the new open meets the same file
  // and refuses it too, so "five" is written under neither name.
  std::filesystem::create_hard_link(path, old + ".link");
  EXPECT_FALSE(file->append(path, "five\n").ok()) << "a log with a second name is no plain log";
  EXPECT_EQ(contents(path), "four\n");
}

TEST(PosixLogFile, ASignalThatEndsTheProcessAppendsTheRecordWithTheTimeAndTheSignal) {
  const testing::ScratchFolder scratch;
  const std::string path = (scratch.path() / "runs.log").string();
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    std::filesystem::remove(path);
    // Taken before the fork, so the record's stamp cannot be earlier; `after` bounds it from the
    // other side.
    const std::time_t before = std::time(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves by the signal or by _exit, which runs no destructors, so the scratch folder
    // it shares with the parent is not removed under it. Codes 3 (no first record) and 4 (the
    // signal did not end it) are normal exits and fail the parent's WIFSIGNALED.
    if (child == 0) {
      testing::default_terminating_signals();
      const std::unique_ptr<LogFile> file = make_system_log_file();
      // The log has to be there first: the signal's step opens it without O_CREAT.
      if (!file->append(path, "started\n").ok()) _exit(3);
      file->on_interrupt(path, "daysetup");
      raise(signal_number);
      _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), signal_number);
    const std::string text = contents(path);
    std::smatch match;
    // The whole text must match, so a second record or stray bytes fail. The 19 characters are the
    // stamp, and a signal without a name of its own ("a signal") would not match SIG\w+.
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
    // The first 16 characters leave the seconds out: "2026-05-15 14:03:09" becomes "2026-05-15
    // 14:03", the form minute() gives.
    const std::string stamped = match[1].str().substr(0, 16);
    EXPECT_TRUE(stamped == minute(before) || stamped == minute(after)) << stamped << " " << minute(before);
  }
}

TEST(PosixLogFile, ASignalWritesNoLogThatIsNotThereAndNothingOnceTheRunEnded) {
  const testing::ScratchFolder scratch;
  const std::string path = (scratch.path() / "runs.log").string();
  // Two ways to write nothing: with no log there, the step's open fails; with a log there but the
  // run ended, the step finds an empty path and returns before opening.
  for (const bool ended : {false, true}) {
    std::filesystem::remove(path);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      testing::default_terminating_signals();
      const std::unique_ptr<LogFile> file = make_system_log_file();
      if (ended && !file->append(path, "started\n").ok()) _exit(3);
      file->on_interrupt(path, "daysetup");
      // The step stays registered after this call; the emptied path is what silences it.
      if (ended) file->on_interrupt({}, {});
      raise(SIGTERM);
      _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    if (ended) {
      EXPECT_EQ(contents(path), "started\n") << "an ended run recorded an interrupt";
    } else {
      EXPECT_FALSE(std::filesystem::exists(path)) << "the record made a log";
    }
  }
}

TEST(PosixLogFile, ReadsOnlyTheEndFromAWholeLine) {
  const testing::ScratchFolder scratch;
  const std::unique_ptr<LogFile> file = make_system_log_file();
  const std::string path = (scratch.path() / "runs.log").string();
  const std::string text = "first\nsecond\nthird\n";
  ASSERT_TRUE(file->append(path, text).ok());
  struct Case {
    std::size_t bound;
    std::string text;
  };
  // The text has 19 bytes. Bound 13 starts reading at 19 - 13 - 1 = 5, the newline of "first", so
  // "second" is kept whole. Bound 12 starts at 6, inside "second", which is dropped. Bound 6
  // starts at 12, the newline before "third"; bound 5 starts at 13 and finds only the last
  // newline, so nothing remains. A bound of 19 or more reads from 0 and drops nothing.
  for (const Case& c : {Case{100, text}, Case{text.size(), text}, Case{13, "second\nthird\n"},
                        Case{12, "third\n"}, Case{6, "third\n"}, Case{5, ""}}) {
    const LogTail tail = file->read_tail(path, c.bound);
    EXPECT_EQ(tail.text, c.text) << "bound " << c.bound;
    EXPECT_EQ(tail.size, text.size());
  }
}

TEST(PosixLogFile, ReadsABigSparseLogWithinItsBound) {
  const testing::ScratchFolder scratch;
  const std::string path = (scratch.path() / "runs.log").string();
  // 4 GiB, more than 32 bits hold; the shift is done in off_t because it would overflow an int.
  constexpr off_t hole = off_t{4} << 30;
  { std::ofstream{path}; }
  ASSERT_EQ(truncate(path.c_str(), hole), 0);
  const std::unique_ptr<LogFile> file = make_system_log_file();
  // The hole is one line, cut by the bound.
  ASSERT_TRUE(file->append(path, "\nthe last line\n").ok());
  // 1025 bytes are read: 1010 zeros of the hole and the 15 bytes appended. All up to the first
  // newline is dropped, which leaves the last line.
  const LogTail tail = file->read_tail(path, 1024);
  EXPECT_EQ(tail.kind, LogKind::plain);
  EXPECT_EQ(tail.size, static_cast<std::uint64_t>(hole) + 15);
  EXPECT_EQ(tail.text, "the last line\n");
}

// An entry under the log's name that is no plain file, beside a file outside
// the folder of the log.
struct NotPlain {
  const char* what;
  // A plain function pointer, so the lambdas capture nothing and get both paths as arguments. A
  // failed ASSERT in one returns from the lambda only, not from the test.
  void (*make)(const std::string& log, const std::string& outside);
};

// Each is turned away at a different point. The symbolic link fails to open under O_NOFOLLOW. The
// hard link opens, but its link count is 2. The FIFO without a reader and the folder fail to open
// for writing; both open for reading and are then found not to be regular files.
const NotPlain not_plain_entries[] = {
    {"a symbolic link to a file outside",
     [](const std::string& log, const std::string& outside) {
       ASSERT_EQ(symlink(outside.c_str(), log.c_str()), 0);
     }},
    {"a hard link to a file outside",
     [](const std::string& log, const std::string& outside) {
       ASSERT_EQ(link(outside.c_str(), log.c_str()), 0);
     }},
    {"a FIFO", [](const std::string& log, const std::string&) { ASSERT_EQ(mkfifo(log.c_str(), 0644), 0); }},
    {"a folder", [](const std::string& log, const std::string&) { ASSERT_EQ(mkdir(log.c_str(), 0755), 0); }},
};

class PosixLogFileNotPlain : public ::testing::Test {
 protected:
  PosixLogFileNotPlain() {
    std::filesystem::create_directory(scratch_.path() / "store");
    std::ofstream(outside_) << "outside\n";
  }

  // Declared before the two paths, which are built from it: members are initialized in this order.
  const testing::ScratchFolder scratch_;
  const std::string log_ = (scratch_.path() / "store" / "runs.log").string();
  const std::string outside_ = (scratch_.path() / "outside.txt").string();
};

TEST_F(PosixLogFileNotPlain, IsNeitherWrittenNorReadNorWaitedOn) {
  for (const NotPlain& entry : not_plain_entries) {
    SCOPED_TRACE(entry.what);
    // Removes the entry itself: a symbolic link goes without its target, and a hard link takes
    // away one name only, so the outside file lasts through all the rounds.
    std::filesystem::remove(log_);
    entry.make(log_, outside_);
    const int appended = testing::run_in_child([&] {
                           const std::unique_ptr<LogFile> file = make_system_log_file();
                           // Bit 1 is set when the append succeeded, bit 2 when the read gave
                           // another kind than not_plain; 0 means both held. The single | runs
                           // both calls whatever the first one gives.
                           return (file->append(log_, "a record\n").ok() ? 1 : 0) |
                                  (file->read_tail(log_, run_bound).kind == LogKind::not_plain ? 0 : 2);
                         }).status;
    EXPECT_TRUE(WIFEXITED(appended)) << "the append or the read waited: status " << appended;
    EXPECT_EQ(WEXITSTATUS(appended) & 1, 0) << "the append was done";
    EXPECT_EQ(WEXITSTATUS(appended) & 2, 0) << "the read took it for a plain log";
    // A child of its own, since the signal ends it. Returning 4 means that raise came back, which
    // the check for SIGTERM below catches.
    const int interrupted = testing::run_in_child([&] {
                              const std::unique_ptr<LogFile> file = make_system_log_file();
                              file->on_interrupt(log_, "daysetup");
                              raise(SIGTERM);
                              return 4;
                            }).status;
    EXPECT_TRUE(WIFSIGNALED(interrupted) && WTERMSIG(interrupted) == SIGTERM)
        << "the signal's record waited: status " << interrupted;
    // Covers both children: a record written through either link, by append or by the signal's
    // step, would show here.
    EXPECT_EQ(contents(outside_), "outside\n");
  }
}

TEST_F(PosixLogFileNotPlain, AFIFOWithAReaderGetsNothing) {
  ASSERT_EQ(mkfifo(log_.c_str(), 0644), 0);
  // With a reader present, the FIFO can be opened for writing without waiting, so the open no
  // longer refuses it and only the look at the opened descriptor does. O_NONBLOCK lets this open
  // return though there is no writer.
  const int reader = open(log_.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const std::unique_ptr<LogFile> file = make_system_log_file();
  EXPECT_FALSE(file->append(log_, "a record\n").ok());
  char byte = 0;
  // An empty FIFO gives 0 when no writer has it open and -1 when one does; either means that no
  // byte arrived.
  EXPECT_LE(::read(reader, &byte, 1), 0) << "the record went into the FIFO";
  close(reader);
}

TEST_F(PosixLogFileNotPlain, IsRenamedItselfOnlyToAFreeName) {
  ASSERT_EQ(symlink(outside_.c_str(), log_.c_str()), 0);
  const std::string aside = log_ + ".aside";
  const std::unique_ptr<LogFile> file = make_system_log_file();
  // The name is taken by a plain file, which a bare rename would replace without a word.
  std::ofstream(aside) << "taken\n";
  EXPECT_EQ(file->rename_unless_taken(log_, aside), Renamed::name_taken);
  EXPECT_EQ(contents(aside), "taken\n");
  EXPECT_TRUE(std::filesystem::is_symlink(log_));

  std::filesystem::remove(aside);
  EXPECT_EQ(file->rename_unless_taken(log_, aside), Renamed::done);
  EXPECT_TRUE(std::filesystem::is_symlink(aside)) << "the link was followed";
  EXPECT_EQ(std::filesystem::read_symlink(aside), outside_);
  // symlink_status looks at the entry itself; exists() on the path would follow a link and answer
  // for its target.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(log_)));
  EXPECT_EQ(contents(outside_), "outside\n");
}

}  // namespace
}  // namespace korvale
