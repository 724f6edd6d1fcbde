/*
 * Drives restore::run, and in the second half daysetup and print_status too, against files and
 * folders held in memory and a terminal fed with typed keys. RestoreRun builds its store by
 * passing a few command lines through KeepingInterpreter, while StoreStates gets one from a whole
 * daysetup and then spoils, deletes or adds to it. The tests compare exit status, transcript and
 * folder contents, mostly against `start`, a snapshot taken before any set-up. The folders live on
 * from one run to the next within a test and the terminal does not, so a second run sees what the
 * first left behind but has a transcript of its own.
 */
#include "restore/run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>

#include "base/temporary_name.h"
#include "daysetup/dates.h"
#include "daysetup/run.h"
#include "doubles/fake_terminal.h"
#include "doubles/memory_files.h"
#include "doubles/memory_folders.h"
#include "doubles/memory_interpreter.h"
#include "program/fatal.h"
#include "program/program.h"
#include "program/set_up_status.h"
#include "records/manifest.h"
#include "store/keep.h"
#include "store/run_log.h"
#include "support/fixture.h"
#include "support/run_fixture.h"

namespace korvale::restore {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::MemoryFile;
using testing::MemoryFolders;
using Files = std::map<std::string, MemoryFile>;

// restore run from an add-on folder whose "ListOR.fil" names the simulator
// folder "sim\" of folders in memory.
class RestoreRun : public testing::RunFixture {
 protected:
  // Two doubles make up the world: files_ is given the path block that names the simulator folder,
  // and folders holds the simulator's and the add-on's files. A simulator folder has to be added
  // to both.
  RestoreRun() {
    files_.add_folder("sim\\");
    files_.add_folder(".\\");
    testing::write_path_block(files_, "sim\\", "sim\\SAVE\\", ".\\");
    for (const char* folder : {"sim", "add", "add/Common"}) folders.add_folder(folder);
    folders.add_file("sim/FRNTLINE.DAT", "simulator's front line", 1001);
    // Mode 0444 makes this file read-only, so the set-up that erases it and the restore that
    // brings it back both have to cope with one. The number before the mode is the file's time.
    folders.add_file("sim/MyModel.flt", "a player's flight model", 1002, 0444);
    folders.add_file("sim/EAW.exe", "the simulator", 1003);
    folders.add_file("add/Frntli03.dat", "add-on's front line", 2001);
    folders.add_file("add/Common/Targets.dat", "add-on's targets", 2002);
    folders.add_file("add/Common/Griddata.dat", "add-on's grid", 2003);
    // Taken before any set-up, keyed by bare file name. A whole restore is checked by comparing
    // the folder with this snapshot, so files added to the folder after this point must not be
    // expected in it.
    start = folders.files_in("sim");
  }

  /// A set-up kept what it changed: two files of the simulator's own, two
  /// brought.
  void set_up() {
    // The lines go through the keeping wrapper, not straight to the interpreter, as the wrapper is
    // what makes the store. Erasing *.flt keeps MyModel.flt and copying over Frntline.dat keeps
    // FRNTLINE.DAT, whose name differs in case alone; the Common folder brings Targets.dat and
    // Griddata.dat. A restore therefore has 2 files to put back and 2 to erase.
    testing::MemoryInterpreter interpreter(folders);
    KeepingInterpreter keeping(interpreter, folders, folders);
    for (const Command& line : {erase_command("sim\\*.flt"), copy_command("add\\Common\\*.*", "sim"),
                                copy_command("add\\Frntli03.dat", "sim\\Frntline.dat")}) {
      keeping.execute(line);
    }
  }

  // A new terminal for each run, so that transcript() and last_screen() tell of the latest run
  // alone. The keys must cover each question the run asks, as input that ends at a question is
  // fatal; an empty string thus also checks that nothing is asked.
  int run(std::string_view keys) {
    terminal_ = testing::FakeTerminal();
    terminal_.type_keys(keys);
    return RunFixture::run(restore::run);
  }

  const std::string& transcript() const { return terminal_.transcript(); }
  std::string last_screen() const { return terminal_.last_screen(); }
  using RunFixture::testdata;
  // The short form passes the whole transcript as the actual text. It would hide the base's
  // two-argument form, which the using-declaration above keeps within reach for tests that compare
  // a single screen.
  std::string testdata(const std::string& name) { return RunFixture::testdata(name, transcript()); }

  // Another name for the fixture's own folders_, not a second set of folders.
  MemoryFolders& folders = folders_;
  Files start;
};

TEST_F(RestoreRun, WithoutAStoreThereIsNothingToRestore) {
  EXPECT_EQ(run(""), exit_ok);
  EXPECT_EQ(transcript(), testdata("nothing-to-restore-screen.txt"));
  EXPECT_EQ(folders.files_in("sim"), start);
  EXPECT_FALSE(folders.has_folder("sim/Korvale originals"));
  // run tidies the store even when it finds nothing to restore, so steps that erase or remove a
  // folder may appear. A "probe" step would fail here: the folder is tested for writing only when
  // there is something to restore or erase.
  for (const std::string& step : folders.log) {
    EXPECT_TRUE(step.starts_with("erase ") || step.starts_with("remove_folder ")) << step;
  }
}

TEST_F(RestoreRun, NLeavesEverythingAsItIs) {
  set_up();
  const Files set_up_folder = folders.files_in("sim");
  const Files kept = folders.files_in("sim/Korvale originals/files");
  // Drops the steps of set_up, so that the comparison at the end sees those of the restore alone.
  folders.log.clear();
  // The question accepts Y and N: x, Enter and 7 are passed over, and the small n counts as N.
  EXPECT_EQ(run("x\r7n"), exit_ok);
  EXPECT_EQ(transcript(), testdata("left-as-it-is-screen.txt"));
  EXPECT_EQ(folders.files_in("sim"), set_up_folder);
  EXPECT_EQ(folders.files_in("sim/Korvale originals/files"), kept);
  // Only the check, before the question, that the folder can be written.
  EXPECT_EQ(folders.log, std::vector<std::string>{"probe sim/" + temporary_name(0, 0)});
}

TEST_F(RestoreRun, AFolderThatCannotBeWrittenStopsBeforeTheQuestion) {
  set_up();
  const Files set_up_folder = folders.files_in("sim");
  // The check before the question writes under temporary_name(0, 0), the name the probe step has
  // in the test above. Failing that one name makes the folder look unwritable to the check.
  folders.fail("write_text", temporary_name(0, 0), "Permission denied");
  EXPECT_EQ(run(" "), exit_fatal);
  // The question must not have been shown at all: the check throws before run gets to the screen
  // with the plan.
  EXPECT_THAT(transcript(), Not(HasSubstr("Restore <")));
  EXPECT_THAT(transcript(), HasSubstr("The simulator folder cannot be written: Permission denied.$\n"
                                      "Nothing was changed.$\n"));
  EXPECT_EQ(folders.files_in("sim"), set_up_folder);
}

TEST_F(RestoreRun, FilesThatFailForOneCauseAreCountedInOneRow) {
  set_up();
  folders.fail("put_back", "FRNTLINE.DAT", "Permission denied");
  folders.fail("put_back", "MyModel.flt", "Permission denied");
  // A failed erase beside two failed put-backs gives two causes. Griddata.dat is alone in its
  // cause and is named, while the two names that share "Permission denied" become "2 files". Rows
  // follow the order in which the causes first occur among the failures, so the expected text also
  // fixes that the erase is reported first.
  folders.fail("erase", "Griddata.dat", "Operation not permitted");
  EXPECT_EQ(run("Y"), exit_commands_failed);
  EXPECT_THAT(last_screen(), HasSubstr(" Warning : these files could not be restored :$\n"
                                       "  Griddata.dat: Operation not permitted$\n"
                                       "  2 files: Permission denied$\n$\n"));
}

TEST_F(RestoreRun, YPutsTheOwnFilesBackAndTheStoreGoes) {
  set_up();
  // A small y is as good as Y. The comparison with `start` then covers both halves of the work:
  // own files back, brought files gone.
  EXPECT_EQ(run("y"), exit_ok);
  EXPECT_EQ(transcript(), testdata("restored-screens.txt"));
  EXPECT_EQ(folders.files_in("sim"), start);
  EXPECT_FALSE(folders.has_folder("sim/Korvale originals"));
  // The store has gone, so a second run finds nothing to restore.
  EXPECT_EQ(run(""), exit_ok);
  EXPECT_THAT(transcript(), HasSubstr(" There is nothing to restore"));
}

TEST_F(RestoreRun, AFailedNameIsListedInRedAndASecondRunFinishes) {
  set_up();
  folders.fail("put_back", "FRNTLINE.DAT", "Permission denied");
  folders.fail("erase", "Griddata.dat", "Operation not permitted");
  EXPECT_EQ(run("Y"), exit_commands_failed);
  EXPECT_EQ(last_screen(), testdata("failed-names-screen.txt", last_screen()));
  // One name that fails does not hold up the others: MyModel.flt is back although FRNTLINE.DAT is
  // not.
  EXPECT_EQ(folders.file("sim/MyModel.flt"), start.at("MyModel.flt"));
  // With the failures lifted, the second run has just the leftovers to do. Of 2 files to put back
  // and 2 to erase, the first run managed one each, so the question must now count 1 and 1.
  folders.stop_failing();
  EXPECT_EQ(run("Y"), exit_ok);
  EXPECT_THAT(transcript(),
              HasSubstr(" Restore will put back 1 of the simulator's own files$\n and erase 1 file brought"));
  EXPECT_EQ(folders.files_in("sim"), start);
  EXPECT_FALSE(folders.has_folder("sim/Korvale originals"));
}

TEST_F(RestoreRun, InputThatEndsAtTheQuestionChangesNothing) {
  set_up();
  const Files set_up_folder = folders.files_in("sim");
  // The x is no answer, and after it the input runs out while the question still waits. That has
  // to end as a fatal error and not be taken for either answer.
  EXPECT_EQ(run("x"), exit_fatal);
  EXPECT_THAT(transcript(), HasSubstr("Input ended, so the program stops here"));
  EXPECT_EQ(folders.files_in("sim"), set_up_folder);
}

TEST_F(RestoreRun, AMissingSimulatorFolderOrAStoreThatIsNotTheAddOnsIsFatal) {
  // A folder with the store's name but without a list might be anybody's, so restore refuses it
  // and leaves the letters where they are. Compare the later test where the same file lies beside
  // a sound list and is merely named.
  folders.add_folder("sim/Korvale originals");
  folders.add_file("sim/Korvale originals/letters.txt", "a player's letters");
  EXPECT_EQ(run("x"), exit_fatal);
  EXPECT_THAT(transcript(), HasSubstr("The store of the simulator's own files cannot be used$\n"
                                      "Korvale originals holds no list of kept files: it is left alone$\n"));
  EXPECT_EQ(folders.files_in("sim/Korvale originals").size(), 1u);
  // The new path block names a folder that neither double holds. The run stops at its check for
  // the simulator folder, before it would look at any store.
  testing::write_path_block(files_, "nowhere\\", "", ".\\");
  EXPECT_EQ(run("x"), exit_fatal);
  EXPECT_THAT(transcript(),
              HasSubstr("Path not found$\nThe simulator folder in ListOR.fil does not exist: nowhere\\$\n"));
}

TEST_F(RestoreRun, ADamagedListPutsBackWhatTheStoreHoldsAndErasesNothing) {
  set_up();
  const std::string list = "sim/Korvale originals/manifest.txt";
  // Adding a file under an existing name replaces it. The extra line comes after the closing line
  // that counts and checks the list, which is enough to make the list damaged; it also claims a
  // kept file that was never kept.
  folders.add_file(list, folders.file(list)->bytes + "kept EAW.exe\n");
  const Files set_up_folder = folders.files_in("sim");
  // Enter at the second question is its default, N.
  EXPECT_EQ(run("Y\r"), exit_ok);
  EXPECT_EQ(transcript(), testdata("damaged-list-screens.txt"));
  EXPECT_EQ(folders.file("sim/FRNTLINE.DAT"), start.at("FRNTLINE.DAT"));
  EXPECT_EQ(folders.file("sim/MyModel.flt"), start.at("MyModel.flt"));
  // Targets.dat was brought by the add-on, but a damaged list is no proof of that, so the file has
  // to stay.
  EXPECT_EQ(folders.file("sim/Targets.dat"), set_up_folder.at("Targets.dat")) << "a brought file was erased";
  EXPECT_TRUE(folders.file(list)) << "the damaged list is gone";
}

// The counts in the question are those that restore then reports done.
TEST_F(RestoreRun, TheQuestionCountsWhatIsThenDone) {
  // In the first case MyModel.flt alone is erased: 1 to put back, 0 to erase. In the second the
  // two Common files are brought: 0 and 2. In the third MyModel.flt and FRNTLINE.DAT are kept and
  // Targets.dat is brought: 2 and 1.
  const struct {
    std::vector<Command> lines;
    int put_back;
    int erased;
  } cases[] = {
      {{erase_command("sim\\*.flt")}, 1, 0},
      {{copy_command("add\\Common\\*.*", "sim")}, 0, 2},
      {{erase_command("sim\\*.flt"), copy_command("add\\Common\\Targets.dat", "sim"),
        copy_command("add\\Frntli03.dat", "sim\\Frntline.dat")},
       2,
       1},
  };
  // No reset is needed between the cases: each ends with a whole restore, and the last check of
  // the loop makes sure that the next one begins from `start`.
  for (const auto& c : cases) {
    testing::MemoryInterpreter interpreter(folders);
    KeepingInterpreter keeping(interpreter, folders, folders);
    for (const Command& line : c.lines) keeping.execute(line);
    EXPECT_EQ(run("Y"), exit_ok);
    // Follows the wording of the program, "1 file" but "0 files" and "2 files". The first row of
    // the question shows the bare number and does not use it.
    const auto files = [](int count) { return std::to_string(count) + (count == 1 ? " file" : " files"); };
    EXPECT_THAT(transcript(), HasSubstr(" Restore will put back " + std::to_string(c.put_back) +
                                        " of the simulator's own files$\n and erase " + files(c.erased) +
                                        " brought by the add-on."));
    EXPECT_THAT(transcript(), HasSubstr(" The simulator's own files are back: " + files(c.put_back) +
                                        " put back, " + files(c.erased) + " erased."));
    EXPECT_EQ(folders.files_in("sim"), start);
  }
}

TEST_F(RestoreRun, ALostKeptCopyIsShownAndDroppedSoASecondRunHasNothingToDo) {
  set_up();
  // Takes the kept copy away behind the store's back while the list still names it. The plan then
  // has 1 file to put back instead of 2, and shows the lost one in red, which is the {4} in the
  // transcript.
  folders.erase_line_file("sim/Korvale originals/files/MyModel.flt");
  EXPECT_EQ(run("Y"), exit_ok);
  EXPECT_THAT(transcript(),
              HasSubstr(" Restore will put back 1 of the simulator's own files$\n"
                        " and erase 2 files brought by the add-on.$\n$\n"
                        "{4} The kept copy of MyModel.flt is missing: it cannot be put back$\n"));
  EXPECT_EQ(folders.file("sim/FRNTLINE.DAT"), start.at("FRNTLINE.DAT"));
  // A lost copy is no failure: the exit status is exit_ok, and its name is dropped from the store.
  // Were it held on to, the store would never empty and each later restore would ask again.
  EXPECT_FALSE(folders.has_folder("sim/Korvale originals"));
  EXPECT_EQ(run(""), exit_ok);
  EXPECT_THAT(transcript(), HasSubstr(" There is nothing to restore"));
}

TEST_F(RestoreRun, FilesNothingShowsItMadeAreLeftAloneAndNamed) {
  set_up();
  // The name has the pattern of the add-on's temporary files, but it lies in the simulator folder
  // itself, where a name is not proof enough to erase it. Both strangers are named above the
  // question.
  folders.add_file("sim/.korvale-77-1.tmp", "a player's file, or half a copy");
  folders.add_file("sim/Korvale originals/letters.txt", "a player's letters");
  EXPECT_EQ(run("Y"), exit_ok);
  EXPECT_THAT(transcript(), HasSubstr(" Left alone, as nothing shows the add-on made them:$\n"
                                      "  .korvale-77-1.tmp$\n"
                                      "  Korvale originals\\letters.txt$\n"));
  EXPECT_TRUE(folders.file("sim/.korvale-77-1.tmp"));
  // The store's folder therefore outlives this restore, as it still holds a file that is not the
  // add-on's.
  EXPECT_TRUE(folders.file("sim/Korvale originals/letters.txt"));
}

// A store of version 1.1 noted what the add-on wrote by size and time only:
// the kept original comes back, and what stands in its place, which nothing
// proves the add-on wrote, is moved aside, named, rather than erased.
TEST_F(RestoreRun, WhatAListOfAnEarlierVersionCannotProveIsMovedAsideAndNamed) {
  set_up();
  // The add-on's front line as it now stands in place of the simulator's. Its size and time go
  // into the list below, and the same file is looked for later in the folder for files set aside.
  const MemoryFile front = *folders.file("sim/FRNTLINE.DAT");
  const std::string body =
      "# Korvale originals: the simulator's own files as they were before the\n"
      "# add-on's set-ups first replaced or erased them. \"kept NAME\": the file\n"
      "# is kept in the folder \"files\" beside this list. \"brought NAME\": the\n"
      "# simulator folder did not hold it, the add-on brought it. The last line\n"
      "# counts the names and checks the lines before it. Run restore from the\n"
      "# add-on folder to put them back.\n"
      "kept FRNTLINE.DAT\nwrote " +
      std::to_string(front.bytes.size()) + " " + std::to_string(front.mtime) + " FRNTLINE.DAT\n";
  // The closing line has to be right or the list would count as damaged, which is another case: 2
  // for the two entries, kept and wrote, and the checksum of the text before it.
  folders.add_file("sim/Korvale originals/manifest.txt", body + "end 2 " + text_checksum(body) + "\n");
  EXPECT_EQ(run("Y"), exit_ok);
  EXPECT_THAT(transcript(), HasSubstr(" It moves 1 file that nothing proves the add-on wrote$\n"
                                      " into the folder Korvale set aside.$\n"));
  EXPECT_THAT(transcript(), HasSubstr(" Moved into Korvale set aside, as nothing proves the add-on wrote them:$\n"
                                      "  FRNTLINE.DAT$\n"));
  EXPECT_EQ(folders.file("sim/FRNTLINE.DAT"), start.at("FRNTLINE.DAT"));
  // Bytes and time must both match the file as it was before the restore, so it is moved without
  // being altered.
  EXPECT_EQ(folders.file("sim/Korvale set aside/FRNTLINE.DAT"), front);
}

// restore runs no command line, so a folder may hold any character.
TEST_F(RestoreRun, AFolderWithACharacterTheCommandLinesRefuseIsRestored) {
  files_.add_folder("100%\\");
  testing::write_path_block(files_, "100%\\", "100%\\SAVE\\", ".\\");
  folders.add_folder("100%");
  folders.add_file("100%/FRNTLINE.DAT", "simulator's front line", 1001);
  {
    testing::MemoryInterpreter interpreter(folders);
    KeepingInterpreter keeping(interpreter, folders, folders);
    // The in-memory interpreter takes the % in the folder's name, so a store can be made there
    // without any check of command lines. What is tested is that restore accepts the same folder.
    keeping.execute(copy_command("add\\Frntli03.dat", "100%\\Frntline.dat"));
  }
  EXPECT_EQ(run("Y"), exit_ok);
  EXPECT_EQ(folders.file("100%/FRNTLINE.DAT"), (MemoryFile{"simulator's front line", 1001}));
}

TEST_F(RestoreRun, TheQuestionSaysWhatIsSetUpAndWhetherThatRunFinished) {
  set_up();
  // The daysetup in this log ends with an interruption and has no record of finishing. run opens
  // its own log entry before it reads the log back, so the rows must still tell of the daysetup
  // and not of the restore that is asking.
  folders.add_file("sim/Korvale originals/runs.log",
                   "2026-05-15 14:00:00 daysetup: started, version 1.0\n"
                   "2026-05-15 14:00:00 daysetup: sets up: Single missions on May 15th 1940, German side, "
                   "default skins\n"
                   "2026-05-15 14:00:01 daysetup: done: ERASE sim\\*.flt\n"
                   "2026-05-15 14:00:02 daysetup: interrupted by SIGINT\n");
  EXPECT_EQ(run("N"), exit_ok);
  EXPECT_THAT(transcript(),
              HasSubstr("$\n{7} A daysetup was cut short: run daysetup again, or restore.$\n"
                        " Set up now: Single missions on May 15th 1940, German side, default skins$\n"
                        " by daysetup on 2026-05-15 14:00:00, which did not finish$\n"
                        " Restore will put back 2 of the simulator's own files$\n"));
}

TEST_F(RestoreRun, TheRunLogSaysTheAnswerAndHowTheRunEndedAndGoesWithTheStore) {
  // An empty `answer` means that none is looked for, either because no answer was given or because
  // the records before the restore are not this test's concern.
  struct Case {
    std::string keys;
    bool fail_one;
    int status;
    std::string answer;
    std::string end;
  };
  const Case cases[] = {
      {"N", false, exit_ok, "answered N: leave everything as it is", "finished"},
      {"x", false, exit_fatal, "", "stopped: its input ended"},
      // What is recorded after the store's restore; the records before it are
      // the store's to keep.
      {"Y", true, exit_commands_failed, "", "finished, 1 file not restored"},
  };
  const std::string log_path = "sim/Korvale originals/runs.log";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    folders.stop_failing();
    // The first two cases leave the folder set up, so from the second round on this runs over a
    // store that is already there. Its kept originals must survive that, as the comparison with
    // `start` at the end of the test confirms.
    set_up();
    // Empties the log, so that the checks below cannot be met by records of an earlier round.
    folders.add_file(log_path, "");
    if (c.fail_one) folders.fail("put_back", "FRNTLINE.DAT", "Permission denied");
    EXPECT_EQ(run(c.keys), c.status);
    const std::optional<MemoryFile> log = folders.file(log_path);
    ASSERT_TRUE(log);
    // The record of how the run ended has to be the very last one, also after a fatal stop or a
    // partly failed restore.
    EXPECT_THAT(log->bytes, EndsWith(" restore: " + c.end + "\n"));
    if (!c.answer.empty()) {
      EXPECT_THAT(log->bytes, HasSubstr("restore: " + c.answer + "\n"));
    }
    if (c.fail_one) {
      EXPECT_THAT(log->bytes, HasSubstr("restore: could not restore FRNTLINE.DAT (Permission denied)\n"));
    }
  }
  // A whole restore takes the log along with the store.
  folders.stop_failing();
  // Finishes what the failing case left undone. With nothing left to keep, the store's folder
  // goes, and the log inside it too.
  EXPECT_EQ(run("Y"), exit_ok);
  EXPECT_EQ(folders.files_in("sim"), start);
  EXPECT_FALSE(folders.has_folder("sim/Korvale originals"));
  EXPECT_FALSE(folders.file(log_path));
}

// The states a store can be left in, and what --status, daysetup and restore
// then say and do, over the one world of the run fixture: the store made by
// a whole daysetup, then put into the state.
class StoreStates : public testing::RunFixture {
 protected:
  StoreStates() { lay_out_simulator(); }

  /// The add-on's front lines and the simulator's own files, again after a
  /// test starts the world afresh.
  void lay_out_simulator() {
    // One front line for each day that single missions offer, named after the day's code, so that
    // daysetup finds its file whichever of those dates a test types.
    for (const daysetup::Day& day : daysetup::single_missions_days) {
      files_.write_at(std::string(addon) + "Frntli" + std::string(day.day_code) + ".dat", 0, "front line");
    }
    folders_.add_file("C:/EAW/EAW.EXE", "the simulator");
    folders_.add_file("C:/EAW/Frntline.dat", "the simulator's own front line");
    folders_.add_file("C:/EAW/PP38H.TPC", "the simulator's own skin");
    start = folders_.files_in("C:/EAW");
  }

  // The same keys follow each date, so two daysetups in one test differ in their day alone.
  int daysetup(const char* date = "12/05/40") {
    terminal_ = testing::FakeTerminal();
    terminal_.type_line(date);
    terminal_.type_keys("FCD ");
    return run(daysetup::run);
  }
  int restore(std::string_view keys) {
    terminal_ = testing::FakeTerminal();
    terminal_.type_keys(keys);
    return run(restore::run);
  }
  // Reads the same folders and log that daysetup and restore work on. The error text is attached
  // to the check, so a failure shows why --status refused.
  std::string status() {
    std::ostringstream out, err;
    EXPECT_EQ(print_status({files_, folders_, folders_, log_file_}, out, err), exit_ok) << err.str();
    return out.str();
  }
  const std::string store = "C:/EAW/Korvale originals";
  Files start;
};

struct StoreState {
  const char* what;
  /// Puts the store (its folder given) into the state.
  std::function<void(MemoryFolders&, const std::string&)> make;
  /// What --status tells.
  const char* status_says;
  // The status of a second daysetup run over the state. exit_fatal also tells the test that the
  // list is damaged, which switches on the checks that nothing was changed.
  int daysetup_status;
  const char* daysetup_says;
  // The value also selects the closing checks: "YY" expects the store to be set aside, "Y\r"
  // expects it to stay. A state with other keys gets neither.
  const char* restore_keys;
  const char* restore_says;
  /// Whether the simulator folder is as at the start after the restore
  /// (leaving aside a player's file and the store set aside).
  bool restored_whole;
};

TEST_F(StoreStates, WhatEachProgramSaysAndDoes) {
  const StoreState states[] = {
      {"a kept name changed by hand",
       [](MemoryFolders& folders, const std::string& at) {
         // Finds the first kept entry and puts an X at the end of its line: "kept NAME" becomes
         // "kept NAMEX". Searching from kept + 1 steps over the line break in front of the entry,
         // which would otherwise be found again. The list still reads well but no longer agrees
         // with its closing line.
         std::string text = folders.file(at + "/manifest.txt")->bytes;
         const std::size_t kept = text.find("\nkept ");
         text.insert(text.find('\n', kept + 1), "X");
         folders.add_file(at + "/manifest.txt", text);
       },
       " The list of the kept files is damaged: line ", exit_fatal,
       "Run restore: it puts back the files the store holds, and can then set the$\n", "YY",
       " The store is set aside as Korvale originals (damaged): set-ups can run again.", false},
      {"a list cut short",
       [](MemoryFolders& folders, const std::string& at) {
         // Half of the text loses the closing line, and with it the count and checksum that would
         // prove the list.
         const std::string text = folders.file(at + "/manifest.txt")->bytes;
         folders.add_file(at + "/manifest.txt", text.substr(0, text.size() / 2));
       },
       " The list of the kept files is damaged: line ", exit_fatal,
       "Run restore: it puts back the files the store holds, and can then set the$\n", "Y\r",
       " The damaged store is left in Korvale originals.", false},
      {"a restore cut short",
       [](MemoryFolders& folders, const std::string& at) {
         // A restore that was answered with Y but has no record of its end. No file has been
         // moved, so the store is sound, and both a new daysetup and a whole restore must still
         // work.
         folders.add_file(at + "/runs.log",
                             folders.file(at + "/runs.log")->bytes +
                                 "2026-05-18 10:00:00 restore: started, version 1.0\n"
                                 "2026-05-18 10:00:01 restore: answered Y: restore\n");
       },
       // The headline, before what is set up.
       ":\n A restore was cut short: run restore again to finish.\n Set up now:", exit_ok, "can now be played", "Y",
       " The simulator's own files are back: ", true},
      {"the temporary copy of a killed run",
       [](MemoryFolders& folders, const std::string& at) {
         // Two files with names of the same pattern: the one in the store's copying folder is the
         // add-on's to clear away, the one in the simulator folder is not and must be left and
         // named.
         folders.add_folder(at + "/copying");
         folders.add_file(at + "/copying/.korvale-77-1.tmp", "half a copy");
         folders.add_file("C:/EAW/.korvale-5-5.tmp", "a player's file");
       },
       " Set up now: Single missions on ", exit_ok, "can now be played", "Y", "  .korvale-5-5.tmp", true},
  };
  for (const StoreState& state : states) {
    SCOPED_TRACE(state.what);
    // The states must not mix, so each gets an empty world, and the simulator's files have to be
    // laid out again before daysetup can run.
    start_afresh();
    lay_out_simulator();
    ASSERT_EQ(daysetup(), exit_ok);
    state.make(folders_, store);
    const std::string told = status();
    EXPECT_THAT(told, HasSubstr(state.status_says)) << told;
    const bool damaged = state.daysetup_status == exit_fatal;
    if (damaged) {
      EXPECT_THAT(told, HasSubstr(" Run restore: it puts back what the store holds")) << told;
    }

    const Files before = folders_.files_in("C:/EAW");
    // Another day, so a sound store is set up over a second time. It must hold on to the originals
    // kept by the first daysetup, or the restore below could not lead back to `start`.
    EXPECT_EQ(daysetup("20/05/40"), state.daysetup_status);
    EXPECT_THAT(terminal_.transcript(), HasSubstr(state.daysetup_says));
    if (damaged) {
      EXPECT_EQ(folders_.files_in("C:/EAW"), before) << "daysetup changed something";
    }
    EXPECT_FALSE(folders_.file(store + "/copying/.korvale-77-1.tmp")) << "the killed run's copy stays";

    EXPECT_EQ(restore(state.restore_keys), exit_ok);
    EXPECT_THAT(terminal_.transcript(), HasSubstr(state.restore_says));
    Files after = folders_.files_in("C:/EAW");
    // The player's file was added after the snapshot. For the states without it this does nothing.
    after.erase(".korvale-5-5.tmp");
    if (state.restored_whole) {
      EXPECT_EQ(after, start);
    }
    // Whatever the state, the simulator's own files are back.
    EXPECT_EQ(after.at("Frntline.dat"), start.at("Frntline.dat"));
    EXPECT_EQ(after.at("PP38H.TPC"), start.at("PP38H.TPC"));
    // Wrapped in a string_view because restore_keys is a plain pointer, and == on two pointers
    // would compare addresses, not text.
    if (std::string_view(state.restore_keys) == "YY") {
      EXPECT_FALSE(folders_.has_folder(store));
      EXPECT_TRUE(folders_.file("C:/EAW/Korvale originals (damaged)/manifest.txt"));
      // Proof that the store set aside is out of the way: the same daysetup was refused before the
      // restore.
      EXPECT_EQ(daysetup("20/05/40"), exit_ok) << "set-ups run again";
    }
    if (std::string_view(state.restore_keys) == "Y\r") {
      EXPECT_TRUE(folders_.file(store + "/manifest.txt"));
    }
  }
}


// The store deleted after a daysetup: the add-on's files are told by their
// bytes, against the add-on's files of the same name. --status and restore
// count them, restore erases exactly those, and a daysetup never keeps one
// as the simulator's own.
TEST_F(StoreStates, WithTheStoreDeletedTheAddOnsFilesAreToldByTheirBytes) {
  ASSERT_EQ(daysetup(), exit_ok);
  // Stands for a player who deletes the store by hand: the add-on's files stay behind with no list
  // to tell of them.
  folders_.take_away_folder(store);
  // A file of the player's under a name of the add-on, with other bytes.
  folders_.add_file("C:/EAW/PHURR.TPC", "a player's own skin");
  const std::string told = status();
  // Dnames.str, Tarnames.str, the Common files and the skins of set 1 but
  // the player's; the files copied under other names (Frntline.dat,
  // Main2.pic) are not told.
  EXPECT_EQ(told,
            "In C:\\EAW\\:\n"
            " 28 files of the add-on are in the folder, but no store of the simulator's\n"
            " own files. Restore can erase them; the simulator's own files they replaced\n"
            " cannot be brought back.\n");

  // A daysetup now keeps them as it finds them: a file with the add-on's
  // bytes may be the simulator's own as it came (the add-on's default skins
  // and common files may be). The restore after it puts them back, says
  // so, and the restore after that offers to erase them.
  ASSERT_EQ(daysetup("20/05/40"), exit_ok);
  const std::string list = folders_.file(store + "/manifest.txt")->bytes;
  // Names the add-on also brings. With the old store gone, the new one has no record of that and
  // keeps them like any other file it finds.
  for (const char* name : {"Dnames.str", "MainF.pic", "PP38H.TPC"}) {
    EXPECT_TRUE(folders_.file(store + "/files/" + std::string(name))) << name << " not kept:\n" << list;
  }
  EXPECT_TRUE(folders_.file(store + "/files/PHURR.TPC")) << "the player's own skin is kept";
  EXPECT_EQ(restore("Y"), exit_ok);
  EXPECT_THAT(terminal_.transcript(),
              HasSubstr(" 28 files in the folder have the same bytes as the add-on's. If set-ups$\n"
                        " whose store was deleted left them, run restore again to erase them.$\n"));
  // Putting those files back leads to the state before this daysetup, so --status has to give the
  // same text, again with 28 files.
  EXPECT_EQ(told, status()) << "as before the daysetup";
  // The store is gone again, so this run takes the other path: it offers to erase files told by
  // their bytes, and Y answers that question.
  EXPECT_EQ(restore("Y"), exit_ok);
  std::set<std::string> names;
  for (const auto& [name, file] : folders_.files_in("C:/EAW")) names.insert(name);
  // Frntline.dat and Main2.pic remain because they were copied from files of other names and so
  // are not recognised. PP38H.TPC is gone although the simulator had one of its own: the add-on's
  // skin had replaced it, and the original went with the first store.
  EXPECT_EQ(names, (std::set<std::string>{"EAW.EXE", "Frntline.dat", "Main2.pic", "PHURR.TPC"}));
  EXPECT_EQ(folders_.file("C:/EAW/PHURR.TPC")->bytes, "a player's own skin");

  // Without a daysetup between: restore offers to erase exactly those.
  start_afresh();
  lay_out_simulator();
  ASSERT_EQ(daysetup(), exit_ok);
  folders_.take_away_folder(store);
  EXPECT_EQ(restore("Y"), exit_ok);
  EXPECT_THAT(terminal_.transcript(),
              HasSubstr(" 29 files of the add-on are in the folder, but no store of the simulator's$\n"
                        " own files. Restore can erase them; the simulator's own files they replaced$\n"
                        " cannot be brought back.$\n$\n Erase them <{14}Y{7}> or leave everything as it is <{14}N{7}> ? "));
  EXPECT_THAT(terminal_.transcript(), HasSubstr(" 29 files of the add-on erased.$\n"));
  names.clear();
  for (const auto& [name, file] : folders_.files_in("C:/EAW")) names.insert(name);
  EXPECT_EQ(names, (std::set<std::string>{"EAW.EXE", "Frntline.dat", "Main2.pic"}));
}
}  // namespace
}  // namespace korvale::restore
