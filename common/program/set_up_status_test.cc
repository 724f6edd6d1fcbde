/*
 * Checks the status report against in-memory folders, logs and locks. One table feeds log text
 * through parse_run_log() and set_up_rows() to fix which run is named and how its end is read. The
 * fixture then runs print_status(), mostly over a small store, and compares its output with
 * literal text, so a change of wording in the report fails here. Several tests also compare the
 * store's files before and after, because reading the status must leave them as they were.
 */
#include "program/set_up_status.h"

#include <gtest/gtest.h>

#include <sstream>

#include "doubles/memory_files.h"
#include "doubles/memory_folder_locks.h"
#include "doubles/memory_folders.h"
#include "doubles/memory_log_file.h"
#include "records/manifest.h"

namespace korvale {
namespace {

using testing::MemoryFiles;
using testing::MemoryFolders;
using testing::MemoryLogFile;

TEST(SetUpRows, TellTheLastSetUpAndWhetherItFinished) {
  struct Case {
    std::string log;
    std::vector<std::string> rows;
  };
  // This log has no end line. A case adds one when the run is to have ended, and uses the text
  // alone for a run that was killed.
  const std::string day =
      "2026-05-15 14:00:00 daysetup: started, version 1.0\n"
      "2026-05-15 14:00:00 daysetup: sets up: Single missions on May 15th 1940, German side, default skins\n";
  // With no end and no done line, what a case appends decides whether this set-up counts: a done
  // line or an interruption makes it count, "stopped" does not.
  const std::string campaign =
      "2026-05-16 09:00:00 campnext: started, version 1.0\n"
      "2026-05-16 09:00:00 campnext: sets up: The campaign mission of June 2nd 1940, flown in a Bf 109E\n";
  // This restore has an end but was answered N, so it changed nothing and the search goes on to
  // the campnext before it.
  const std::string restore_after =
      "2026-05-17 09:00:00 restore: started, version 1.0\n"
      "2026-05-17 09:00:00 restore: answered N: leave everything as it is\n"
      "2026-05-17 09:00:01 restore: finished\n";
  // The cases turn on the end line. "finished, 2 lines failed" still reads as finished, a set-up
  // without an end reads as cut short, and one "stopped" without a done line is passed over. For a
  // restore the logged Y decides: with it a missing end is a cut, without it the run is passed
  // over. The long text of 102 characters breaks after "side,", the last ", " in the 67 columns
  // left by the row's beginning; the next row is indented by 13 blanks.
  const Case cases[] = {
      {"", {}},
      {day + "2026-05-15 14:00:05 daysetup: finished\n",
       {" Set up now: Single missions on May 15th 1940, German side, default skins",
        " by daysetup on 2026-05-15 14:00:00, which finished"}},
      {day + "2026-05-15 14:00:05 daysetup: finished\n" + campaign +
           "2026-05-16 09:00:02 campnext: done: ERASE C:\\EAW\\P*.TPC\n"
           "2026-05-16 09:00:02 campnext: interrupted by SIGINT\n" + restore_after,
       {" A campnext was cut short: run campnext again, or restore.",
        " Set up now: The campaign mission of June 2nd 1940, flown in a Bf 109E",
        " by campnext on 2026-05-16 09:00:00, which did not finish"}},
      // Cut off without its end: killed in its first line, maybe.
      {day,
       {" A daysetup was cut short: run daysetup again, or restore.",
        " Set up now: Single missions on May 15th 1940, German side, default skins",
        " by daysetup on 2026-05-15 14:00:00, which did not finish"}},
      {"2026-05-15 14:00:00 daysetup: started, version 1.0\n"
       "2026-05-15 14:00:00 daysetup: sets up: Single missions on May 31th 1940, British/belgian/dutch side, "
       "Spitfire 1 for Gladiator 1, random skins\n"
       "2026-05-15 14:00:05 daysetup: finished, 2 lines failed\n",
       {" Set up now: Single missions on May 31th 1940, British/belgian/dutch side,",
        "             Spitfire 1 for Gladiator 1, random skins",
        " by daysetup on 2026-05-15 14:00:00, which finished"}},
      // Stopped before its first line: it changed nothing and sets nothing
      // up; the set-up before it is what is set up.
      {day + "2026-05-15 14:00:05 daysetup: finished\n" + campaign +
           "2026-05-16 09:00:01 campnext: stopped on a fatal error: The simulator's own files could not be kept\n",
       {" Set up now: Single missions on May 15th 1940, German side, default skins",
        " by daysetup on 2026-05-15 14:00:00, which finished"}},
      {campaign + "2026-05-16 09:00:01 campnext: stopped: its input ended\n", {}},
      // A restore cut short is the headline, whatever a later run that
      // changed nothing says; one left at its question is no cut.
      {day + "2026-05-15 14:00:05 daysetup: finished\n"
             "2026-05-17 09:00:00 restore: started, version 1.0\n"
             "2026-05-17 09:00:00 restore: answered Y: restore\n"
             "2026-05-17 09:00:01 restore: interrupted by SIGINT\n" +
           campaign + "2026-05-18 09:00:01 campnext: stopped on a fatal error: Path not found\n",
       {" A restore was cut short: run restore again to finish.",
        " Set up now: Single missions on May 15th 1940, German side, default skins",
        " by daysetup on 2026-05-15 14:00:00, which finished"}},
      {day + "2026-05-15 14:00:05 daysetup: finished\n"
             "2026-05-17 09:00:00 restore: started, version 1.0\n"
             "2026-05-17 09:00:00 restore: answered Y: restore\n",
       {" A restore was cut short: run restore again to finish.",
        " Set up now: Single missions on May 15th 1940, German side, default skins",
        " by daysetup on 2026-05-15 14:00:00, which finished"}},
      {day + "2026-05-15 14:00:05 daysetup: finished\n"
             "2026-05-17 09:00:00 restore: started, version 1.0\n",
       {" Set up now: Single missions on May 15th 1940, German side, default skins",
        " by daysetup on 2026-05-15 14:00:00, which finished"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    EXPECT_EQ(set_up_rows(parse_run_log(c.log)), c.rows);
  }
}

class PrintStatus : public ::testing::Test {
 protected:
  PrintStatus() {
    files_.add_folder("sim\\");
    files_.add_folder(".\\");
    testing::write_path_block(files_, "sim\\", "", ".\\");
    folders_.add_folder("sim");
  }

  // A store that keeps two files, and the add-on's three files in the
  // folder, as the list notes what the add-on wrote.
  void add_store() {
    // The counts in the expected reports come from here: two kept entries give "keeps 2", the one
    // brought entry gives "brought 1 file".
    folders_.add_folder("sim/Korvale originals");
    folders_.add_folder("sim/Korvale originals/files");
    // The add-on's files in the folder, as the list notes what the add-on wrote.
    const std::vector<ManifestEntry> entries{{ManifestEntry::Kind::kept, "FRNTLINE.DAT", digest_of("own")},
                                             {ManifestEntry::Kind::kept, "Main2.pic", digest_of("own")},
                                             {ManifestEntry::Kind::brought, "TargDunk.dat"}};
    // One digest serves the three stamps because the three files in the folder hold the same
    // bytes; change a file's text below and its stamp no longer matches.
    const Digest add_on = digest_of("add-on's");
    const std::vector<ManifestStamp> stamps{
        {"FRNTLINE.DAT", {8, 0}, add_on}, {"Main2.pic", {8, 0}, add_on}, {"TargDunk.dat", {8, 0}, add_on}};
    folders_.add_file("sim/Korvale originals/manifest.txt", manifest_text(entries, stamps));
    folders_.add_file("sim/Korvale originals/files/FRNTLINE.DAT", "own");
    folders_.add_file("sim/Korvale originals/files/Main2.pic", "own");
    folders_.add_file("sim/FRNTLINE.DAT", "add-on's");
    folders_.add_file("sim/Main2.pic", "add-on's");
    folders_.add_file("sim/TargDunk.dat", "add-on's");
  }

  // Both streams are emptied first, so a test can call this several times and compare the last
  // report alone.
  int print() {
    out_.str("");
    err_.str("");
    // folders_ is passed twice, as name lookup and as store. The lock pointer is set, so a test
    // controls whether the folder is held through locks_ alone.
    return print_status({files_, folders_, folders_, log_, &locks_}, out_, err_);
  }

  MemoryFiles files_;
  MemoryFolders folders_;
  // log_ and locks_ are built on folders_, so folders_ has to stay declared before them: members
  // are initialised in order of declaration.
  MemoryLogFile log_{folders_};
  testing::MemoryFolderLocks locks_{folders_};
  std::ostringstream out_, err_;
};

TEST_F(PrintStatus, WithoutAStoreNothingIsSetUp) {
  EXPECT_EQ(print(), 0);
  EXPECT_EQ(out_.str(), "Nothing of the add-on is set up in sim\\\n");
  EXPECT_FALSE(folders_.has_folder("sim/Korvale originals"));
}

TEST_F(PrintStatus, TellsTheSetUpTheCountsAndTheLastRunsAndChangesNothing) {
  add_store();
  std::string log;
  // Six runs without an end, dated the 10th to the 15th, and daysetup on the 17th make seven. The
  // list shows five, so it starts at index 2, the 12th. A new started line begins the next run
  // even though the one before has no end.
  for (int i = 0; i < 6; ++i) {
    log += "2026-05-1" + std::to_string(i) +
           " 10:00:00 campnext: started, version 1.0\n"
           "2026-05-1" +
           std::to_string(i) + " 10:00:00 campnext: done: ERASE x\n";
  }
  log +=
      "2026-05-17 10:00:00 daysetup: started, version 1.0\n"
      "2026-05-17 10:00:00 daysetup: sets up: Single missions on May 15th 1940, German side, default skins\n"
      "2026-05-17 10:00:01 daysetup: done: COPY a b\n"
      "2026-05-17 10:00:02 daysetup: interrupted by SIGTERM\n";
  folders_.add_file("sim/Korvale originals/runs.log", log);
  const std::map<std::string, testing::MemoryFile> before = folders_.files_in("sim/Korvale originals");
  // The record is cleared here, so that the check at the end sees what print_status() does and not
  // the preparation.
  folders_.log.clear();

  EXPECT_EQ(print(), 0);
  EXPECT_EQ(out_.str(),
            "In sim\\:\n"
            " A daysetup was cut short: run daysetup again, or restore.\n"
            " Set up now: Single missions on May 15th 1940, German side, default skins\n"
            " by daysetup on 2026-05-17 10:00:00, which did not finish\n"
            " The store keeps 2 of the simulator's own files; the add-on brought 1 file.\n"
            "\n"
            "The last runs:\n"
            "  2026-05-12 10:00:00  campnext, 1 line, did not finish\n"
            "  2026-05-13 10:00:00  campnext, 1 line, did not finish\n"
            "  2026-05-14 10:00:00  campnext, 1 line, did not finish\n"
            "  2026-05-15 10:00:00  campnext, 1 line, did not finish\n"
            "  2026-05-17 10:00:00  daysetup, 1 line, did not finish: interrupted by SIGTERM\n");
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(folders_.files_in("sim/Korvale originals"), before);
  EXPECT_TRUE(folders_.log.empty()) << folders_.log.front();
}

// A program that holds the folder is running, or stopped with Ctrl-Z: the
// run the log ends with is then no run cut short.
TEST_F(PrintStatus, ARunWhoseProgramHoldsTheFolderIsStillRunning) {
  add_store();
  const std::string finished =
      "2026-05-16 09:00:00 campnext: started, version 1.0\n"
      "2026-05-16 09:00:00 campnext: done: ERASE x\n"
      "2026-05-16 09:00:01 campnext: finished\n";
  const std::string unfinished =
      "2026-05-17 10:00:00 daysetup: started, version 1.0\n"
      "2026-05-17 10:00:00 daysetup: sets up: Single missions on May 15th 1940, German side, default skins\n"
      "2026-05-17 10:00:01 daysetup: done: COPY a b\n";
  folders_.add_file("sim/Korvale originals/runs.log", finished + unfinished);
  // The key is the resolved folder name, which is what print_status() hands to the lock.
  locks_.held_elsewhere.insert("sim");
  EXPECT_EQ(print(), 0);
  EXPECT_EQ(out_.str(),
            "In sim\\:\n"
            " A daysetup started 2026-05-17 10:00:00 is still running on this folder,\n"
            " or stopped (Ctrl-Z): let it end before anything else.\n"
            " Set up now: Single missions on May 15th 1940, German side, default skins\n"
            " by daysetup on 2026-05-17 10:00:00, which is still running\n"
            " The store keeps 2 of the simulator's own files; the add-on brought 1 file.\n"
            "\n"
            "The last runs:\n"
            "  2026-05-16 09:00:00  campnext, 1 line, finished\n"
            "  2026-05-17 10:00:00  daysetup, 1 line, still running\n");

  // Held by a program that has not yet written to the log.
  folders_.add_file("sim/Korvale originals/runs.log", finished);
  // The last run now has an end, so a held folder cannot mean that this run is going on, and the
  // report speaks of another program.
  EXPECT_EQ(print(), 0);
  EXPECT_NE(out_.str().find("In sim\\:\n Another set-up or restore is running on this folder now.\n"),
            std::string::npos)
      << out_.str();

  // Let go: the same log is a run cut short.
  locks_.held_elsewhere.clear();
  // The same text as in the first part; the lock alone turns "still running" into a cut-short run.
  folders_.add_file("sim/Korvale originals/runs.log", finished + unfinished);
  EXPECT_EQ(print(), 0);
  EXPECT_NE(out_.str().find(" A daysetup was cut short: run daysetup again, or restore.\n"), std::string::npos)
      << out_.str();
  EXPECT_NE(out_.str().find("daysetup, 1 line, did not finish\n"), std::string::npos) << out_.str();
}

TEST_F(PrintStatus, SaysALogThatIsNoPlainFileIsSetAsideByTheNextRunAndChangesNothing) {
  add_store();
  // Marking the path is enough; no log content is needed, because runs_of() gives no runs for such
  // a log.
  log_.not_plain.insert("sim/Korvale originals/runs.log");
  const std::map<std::string, testing::MemoryFile> before = folders_.files_in("sim/Korvale originals");
  folders_.log.clear();

  EXPECT_EQ(print(), 0);
  // Both rows on the log are expected: its status is ok, but there are no runs to tell of. The
  // list of last runs, being empty, is left out with its heading.
  EXPECT_EQ(out_.str(),
            "In sim\\:\n"
            " The run log does not say what is set up.\n"
            " The run log is not a plain file: the next run sets it aside and begins anew.\n"
            " The store keeps 2 of the simulator's own files; the add-on brought 1 file.\n");
  EXPECT_EQ(log_.not_plain, std::set<std::string>{"sim/Korvale originals/runs.log"});
  EXPECT_EQ(folders_.files_in("sim/Korvale originals"), before);
  EXPECT_TRUE(folders_.log.empty()) << folders_.log.front();
}

TEST_F(PrintStatus, SaysALogThatCouldNotBeReadWithItsReasonAndTellsTheRest) {
  add_store();
  // The log has a usable sets-up line: if the read failure were ignored, a set-up row would appear
  // and the comparison would fail.
  folders_.add_file("sim/Korvale originals/runs.log",
                    "2026-05-17 10:00:00 daysetup: started, version 1.0\n"
                    "2026-05-17 10:00:00 daysetup: sets up: Single missions on May 15th 1940\n");
  const std::map<std::string, testing::MemoryFile> before = folders_.files_in("sim/Korvale originals");
  folders_.log.clear();
  struct Case {
    LogKind kind;
    const char* reason;
  };
  // The second case has the plain kind and still fails, which covers the status check in runs_of()
  // apart from the kind check.
  const Case cases[] = {{LogKind::unreadable, "Permission denied"}, {LogKind::plain, "Input/output error"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    log_.read_failure = c.reason;
    log_.read_failure_kind = c.kind;
    EXPECT_EQ(print(), 0);
    EXPECT_EQ(out_.str(),
              "In sim\\:\n"
              " The run log could not be read: " +
                  std::string(c.reason) +
                  ".\n"
                  " The store keeps 2 of the simulator's own files; the add-on brought 1 file.\n");
    EXPECT_EQ(err_.str(), "");
  }
  EXPECT_EQ(folders_.files_in("sim/Korvale originals"), before);
  EXPECT_TRUE(folders_.log.empty()) << folders_.log.front();
}

TEST_F(PrintStatus, ReadsTheLogOnlyFromItsEnd) {
  add_store();
  // A first run far back, which no bounded read reaches.
  std::string log =
      "2026-05-01 10:00:00 daysetup: started, version 1.0\n"
      "2026-05-01 10:00:00 daysetup: sets up: Single missions on May 10th 1940, French side, default skins\n";
  // Padding goes on until the log is longer than run_log_limit, so a tail of at most that size
  // cannot reach the sets-up line at the start.
  while (log.size() <= run_log_limit)
    log += "2026-05-01 10:00:01 daysetup: done: COPY " + std::string(100, 'x') + "\n";
  // This run has started and nothing more: no changes and no sets-up text, so it gives no
  // cut-short row, yet it is listed with 0 lines.
  log += "2026-05-02 10:00:00 campnext: started, version 1.0\n";
  folders_.add_file("sim/Korvale originals/runs.log", log);

  EXPECT_EQ(print(), 0);
  // The bound itself is checked, as the report could look the same if more were read and then
  // thrown away.
  EXPECT_LE(log_.largest_bound, run_log_limit);
  // The done lines left in the tail have lost their started line, so they make no run of their own
  // in the list.
  EXPECT_EQ(out_.str(),
            "In sim\\:\n"
            " The run log does not say what is set up.\n"
            " The store keeps 2 of the simulator's own files; the add-on brought 1 file.\n"
            "\n"
            "The last runs:\n"
            "  2026-05-02 10:00:00  campnext, 0 lines, did not finish\n");
}

// A damaged list is read for what it can still tell, with the way out.
TEST_F(PrintStatus, ADamagedListIsToldWithWhatItCanStillSayAndTheWayOut) {
  add_store();
  const std::string list = "sim/Korvale originals/manifest.txt";
  // Cut in its last third: the lines before still name the add-on's files.
  const std::string text = folders_.file(list)->bytes;
  // The cut takes off the last "end " and what follows it, so the entries before stay readable
  // while the list is known to be incomplete.
  folders_.add_file(list, text.substr(0, text.rfind("end ")));
  folders_.add_file("sim/Korvale originals/runs.log",
                    "2026-05-17 10:00:00 daysetup: started, version 1.0\n"
                    "2026-05-17 10:00:00 daysetup: sets up: Single missions on May 15th 1940, German side, "
                    "default skins\n"
                    "2026-05-17 10:00:01 daysetup: done: COPY a b\n"
                    "2026-05-17 10:00:02 daysetup: finished\n");
  EXPECT_EQ(print(), 0) << err_.str();
  // The damage rows take the place of the usual counts, while the set-up rows and the last runs
  // stand around them as before, since they come from the log.
  EXPECT_EQ(out_.str(),
            "In sim\\:\n"
            " Set up now: Single missions on May 15th 1940, German side, default skins\n"
            " by daysetup on 2026-05-17 10:00:00, which finished\n"
            " The list of the kept files is damaged: line 14 is missing: the list is cut short.\n"
            " The store holds 2 files of the simulator's own; the list still names 1 file\n"
            " of the folder as the add-on's.\n"
            " Run restore: it puts back what the store holds, and can then set the damaged\n"
            " store aside, so that set-ups can run again.\n"
            "\n"
            "The last runs:\n"
            "  2026-05-17 10:00:00  daysetup, 1 line, finished\n");
}

}  // namespace
}  // namespace korvale
