/*
 * Checks the log against folders and a log file held in memory: what RunLog writes and when, how
 * it sets aside or trims an old log, and how log text is parsed and cut. The RunLog tests go
 * through its public calls and then read the resulting text, often back through parse_run_log, so
 * writer and parser are checked against each other. The RunLogText tests give fixed text or names
 * straight to the free functions. MemoryLogFile also plays the failures and signals.
 */
#include "store/run_log.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "commands/commands.h"
#include "doubles/memory_folders.h"
#include "doubles/memory_log_file.h"
#include "doubles/recording_interpreter.h"

namespace korvale {
namespace {

using testing::MemoryFolders;
using testing::MemoryLogFile;

const std::string log_path = "sim/Korvale originals/runs.log";

std::string log_of(const MemoryFolders& folders) {
  const auto file = folders.file(log_path);
  return file ? file->bytes : std::string("(no log)");
}

TEST(RunLog, WritesNothingUntilTheStoreIsThereThenEveryRecordInOrder) {
  MemoryFolders folders;
  folders.add_folder("sim");
  MemoryLogFile file(folders);
  RunLog log(file);
  // Dropped rather than queued, since no path is set yet; the log expected below has no trace of
  // it.
  log.note("before it is opened");
  log.open("sim", "daysetup", "1.0");
  log.sets_up("Single missions on May 15th 1940, German side, default skins");
  EXPECT_FALSE(folders.has_folder("sim/Korvale originals")) << "the log must not make the store";
  EXPECT_EQ(log_of(folders), "(no log)");

  folders.add_folder("sim/Korvale originals");
  // The two records made before the store was there have been waiting; this write appends them
  // first, then its own.
  log.end("finished");
  EXPECT_EQ(
      log_of(folders),
      "2026-05-15 14:03:09 daysetup: started, version 1.0\n"
      "2026-05-15 14:03:09 daysetup: sets up: Single missions on May 15th 1940, German side, default skins\n"
      "2026-05-15 14:03:09 daysetup: finished\n");
  // The run has ended already, so this returns before it writes anything.
  log.end("finished twice");
  EXPECT_EQ(parse_run_log(log_of(folders)).size(), 1u);
}

TEST(RunLog, RecordsEveryLineWithItsOutcomeAndReason) {
  MemoryFolders folders;
  folders.add_folder("sim");
  folders.add_folder("sim/Korvale originals");
  MemoryLogFile file(folders);
  RunLog log(file);
  log.open("sim", "campnext", "1.0");
  testing::RecordingInterpreter interpreter;
  interpreter.failing.insert("ERASE C:\\EAW\\P*.3DZ");
  // The line break would split the record in two; it has to come out as a space.
  interpreter.failing_reason = "Access denied\nby the system";
  CommandRunner runner(interpreter);
  // Must come before the lines are run, as only lines finished after it are recorded.
  log.watch(runner);
  runner.run(erase_command("C:\\EAW\\P*.TPC"));
  runner.run(erase_command("C:\\EAW\\P*.3DZ"));
  EXPECT_EQ(log.lines_failed(), 1);
  const std::string text = log_of(folders);
  EXPECT_NE(text.find("campnext: done: ERASE C:\\EAW\\P*.TPC\n"), std::string::npos) << text;
  EXPECT_NE(text.find("campnext: failed: ERASE C:\\EAW\\P*.3DZ (Access denied by the system)\n"),
            std::string::npos)
      << text;
}

TEST(RunLog, ArmsTheInterruptRecordAndTheNoticeOnlyWhileTheRunChangesFiles) {
  MemoryFolders folders;
  folders.add_folder("sim");
  folders.add_folder("sim/Korvale originals");
  MemoryLogFile file(folders);
  // A starting text that is not empty tells "never called" from "called with an empty notice",
  // which is how end disarms it.
  std::string notice = "(never armed)";
  RunLog log(file, [&](std::string_view armed) { notice = armed; });
  log.open("sim", "restore", "1.0");
  EXPECT_EQ(file.interrupt_path, log_path);
  EXPECT_EQ(notice, "(never armed)") << "a prompt changed nothing";
  log.changing("The restore was interrupted.");
  EXPECT_EQ(notice, "The restore was interrupted.");
  // The double appends the interrupt record itself, as the armed path and program allow, without
  // any call to the RunLog.
  file.interrupt("SIGTERM");
  const std::vector<LoggedRun> runs = parse_run_log(log_of(folders));
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].end, "interrupted by SIGTERM");
  EXPECT_FALSE(run_finished(runs[0]));
  // The process lives on here after the signal, so it can be seen that end clears both the armed
  // path and the notice.
  log.end("finished");
  EXPECT_EQ(file.interrupt_path, "") << "an ended run is not interrupted";
  EXPECT_EQ(notice, "") << "an ended run shows no notice";
}

// The notice is the terminal's: a run whose store is not there, so that it
// has no log, still arms it.
TEST(RunLog, ArmsTheNoticeWithoutALog) {
  MemoryFolders folders;
  folders.add_folder("sim");
  MemoryLogFile file(folders);
  std::string notice;
  RunLog log(file, [&](std::string_view armed) { notice = armed; });
  log.open("sim", "daysetup", "1.0");
  log.changing("The set-up was interrupted.");
  EXPECT_EQ(notice, "The set-up was interrupted.");
  // open arms the interrupt record even when its own records are still waiting, so a signal does
  // reach the log file here; it must not create the log or its store.
  file.interrupt("SIGINT");
  EXPECT_FALSE(folders.file(log_path)) << "the signal made a log";
}

TEST(RunLog, ALogOverItsLimitLosesItsOldestRunsWhenARunStarts) {
  MemoryFolders folders;
  folders.add_folder("sim");
  folders.add_folder("sim/Korvale originals");
  // One such run is 1082 bytes: 51 for the start line and 1031 for the note.
  const std::string old_run =
      "2026-05-01 10:00:00 campnext: started, version 1.0\n"
      "2026-05-01 10:00:00 campnext: " +
      std::string(1000, 'x') + "\n";
  // The loop stops at 243 runs, 262926 bytes, just over the limit of 262144. Of the part read, 121
  // whole runs (130922 bytes) fit in half the limit, and the new start line adds 51.
  std::string text;
  while (text.size() <= run_log_limit) text += old_run;
  folders.add_file(log_path, text);
  MemoryLogFile file(folders);
  RunLog log(file);
  log.open("sim", "daysetup", "1.0");
  EXPECT_LE(file.largest_bound, run_log_limit) << "the log was read past its limit";
  const std::string kept = log_of(folders);
  EXPECT_LE(kept.size(), run_log_limit / 2 + 200);
  // No more than one run's length may be lost below the half, or the cut came later than it needed
  // to.
  EXPECT_GT(kept.size(), run_log_limit / 2 - old_run.size());
  EXPECT_TRUE(kept.starts_with("2026-05-01 10:00:00 campnext: started")) << "whole runs go";
  EXPECT_TRUE(kept.ends_with("daysetup: started, version 1.0\n"));
}

TEST(RunLog, ALogThatIsNoPlainFileIsSetAsideUnderAFreeNameAndANewOneBegun) {
  const std::string store = "sim/Korvale originals/";
  struct Case {
    std::vector<std::string> taken;
    std::string name;
  };
  // In the second case the plain name and "-2" are both taken, so the third try gives "-3".
  for (const Case& c : {Case{{}, "runs.log.set-aside"},
                        Case{{"runs.log.set-aside", "runs.log.set-aside-2"}, "runs.log.set-aside-3"}}) {
    SCOPED_TRACE(c.name);
    MemoryFolders folders;
    folders.add_folder("sim");
    folders.add_folder("sim/Korvale originals");
    // Each file holds its own name, so a rename that overwrote one would show below.
    for (const std::string& name : c.taken) folders.add_file(store + name, "set aside before as " + name);
    MemoryLogFile file(folders);
    file.not_plain.insert(log_path);
    RunLog log(file);
    log.open("sim", "daysetup", "1.0");
    log.end("finished");
    // The mark moves with the renamed entry. Finding it only under the new name also shows that
    // the log begun afterwards is a plain one.
    EXPECT_EQ(file.not_plain, std::set<std::string>{store + c.name})
        << "not set aside, or not under that name";
    for (const std::string& name : c.taken)
      EXPECT_EQ(folders.file(store + name)->bytes, "set aside before as " + name);
    const std::string text = log_of(folders);
    const std::vector<LoggedRun> runs = parse_run_log(text);
    ASSERT_EQ(runs.size(), 1u) << text;
    EXPECT_TRUE(run_finished(runs[0]));
    EXPECT_NE(text.find("daysetup: the log was not a plain file: it was set aside as " + c.name +
                        " and a new one begun\n"),
              std::string::npos)
        << text;
  }
}

TEST(RunLog, CannotWriteNeverStopsTheRun) {
  MemoryFolders folders;
  folders.add_folder("sim");
  folders.add_folder("sim/Korvale originals");
  MemoryLogFile file(folders);
  // Every append now fails, so the records just stay in the queue; none of the calls below may
  // throw or report it.
  file.failure = "Disk full";
  RunLog log(file);
  log.open("sim", "daysetup", "1.0");
  log.note("something");
  log.end("finished");
  EXPECT_EQ(log_of(folders), "(no log)");
}

TEST(RunLogText, ParsesRunsAndPassesOverWhatIsNoRecord) {
  // The line that is no record stands inside an open run, which must go on after it. The last line
  // has no line break, as when a write was cut short, and must not count.
  const std::string text =
      "2026-05-15 14:00:00 daysetup: started, version 1.0\n"
      "2026-05-15 14:00:01 daysetup: sets up: Single missions on May 10th 1940, French side, random skins\n"
      "2026-05-15 14:00:02 daysetup: done: COPY a b\n"
      "2026-05-15 14:00:03 daysetup: failed: ERASE c (Access denied)\n"
      "not a record\n"
      "2026-05-15 14:00:04 daysetup: finished, 1 line failed\n"
      "2026-05-16 09:00:00 campnext: started, version 1.0\n"
      "2026-05-16 09:00:01 campnext: done: ERASE x\n"
      "2026-05-16 09:00:02 campnext: done: COPY half";
  const std::vector<LoggedRun> runs = parse_run_log(text);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].program, "daysetup");
  EXPECT_EQ(runs[0].sets_up, "Single missions on May 10th 1940, French side, random skins");
  // A failed line counts here as well as in lines_failed: one done and one failed make 2.
  EXPECT_EQ(runs[0].lines, 2);
  EXPECT_EQ(runs[0].lines_failed, 1);
  EXPECT_EQ(runs[0].end, "finished, 1 line failed");
  EXPECT_EQ(runs[0].ended, "2026-05-15 14:00:04");
  EXPECT_TRUE(run_finished(runs[0]));
  EXPECT_EQ(runs[1].started, "2026-05-16 09:00:00");
  EXPECT_EQ(runs[1].lines, 1) << "a line without its end is no record";
  EXPECT_EQ(runs[1].end, "");
  EXPECT_FALSE(run_finished(runs[1]));
}

TEST(RunLogText, TellsTheNamesALogIsSetAsideAs) {
  struct Case {
    std::string_view name;
    bool set_aside;
  };
  // After the plain name there may be only "-" and a number without a leading zero, so "-0", "-02"
  // and "-2x" are refused.
  for (const Case& c : {Case{"runs.log.set-aside", true}, Case{"runs.log.set-aside-2", true},
                        Case{"runs.log.set-aside-17", true}, Case{"runs.log", false},
                        Case{"runs.log.set-aside-", false}, Case{"runs.log.set-aside-0", false},
                        Case{"runs.log.set-aside-02", false}, Case{"runs.log.set-aside-2x", false},
                        Case{"runs.log.set-asides", false}, Case{"manifest.txt", false}}) {
    EXPECT_EQ(is_run_log_set_aside_name(c.name), c.set_aside) << c.name;
  }
}

TEST(RunLogText, TrimsWholeRunsOldestFirstKeepingTheNewest) {
  const std::string first =
      "2026-05-15 14:00:00 daysetup: started, version 1.0\n"
      "2026-05-15 14:00:04 daysetup: finished\n";
  const std::string second =
      "2026-05-16 14:00:00 campnext: started, version 1.0\n"
      "2026-05-16 14:00:04 campnext: finished\n";
  const std::string third = "2026-05-17 14:00:00 restore: started, version 1.0\n";
  const std::string text = first + second + third;
  struct Case {
    std::size_t limit;
    std::string kept;
  };
  // The runs are 90, 90 and 50 bytes, 230 in all. A limit of 229 cuts at byte 90 and keeps 140; a
  // limit of exactly 140 does the same. With 1 nothing fits, and the newest run stays whole.
  for (const Case& c :
       {Case{text.size(), text}, Case{text.size() - 1, second + third},
        Case{second.size() + third.size(), second + third}, Case{third.size(), third}, Case{1, third}}) {
    EXPECT_EQ(trimmed_run_log(text, c.limit), c.kept) << "limit " << c.limit;
  }
}

}  // namespace
}  // namespace korvale
