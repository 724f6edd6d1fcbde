#include "daysetup/run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <set>

#include "base/temporary_name.h"
#include "daysetup/dates.h"
#include "doubles/memory_interpreter.h"
#include "store/run_log.h"
#include "support/expect_fatal.h"
#include "support/run_fixture.h"

namespace korvale::daysetup {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using testing::joined;
using ::testing::Not;

class DaysetupRun : public testing::RunFixture {
 protected:
  DaysetupRun() { lay_out_front_lines(); }
  /// The add-on's front line of every day.
  void lay_out_front_lines() {
    for (const Day& day : single_missions_days) {
      const std::string name = "Frntli" + std::string(day.day_code) + ".dat";
      files_.write_at(std::string(addon) + name, 0, name);
    }
  }
  int run() { return RunFixture::run(daysetup::run); }
  const std::string plan_file = std::string(addon) + "RANDPLAN.fil";
};

TEST_F(DaysetupRun, TypicalRunGivesItsFortyLinesAndScreens) {
  terminal_.type_line("12/05/40");
  terminal_.type_keys("FCD");
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(interpreter_.lines.size(), 40u);
  EXPECT_EQ(joined(interpreter_.lines), testdata("typical-lines.txt", joined(interpreter_.lines)));
  EXPECT_EQ(terminal_.transcript(), testdata("typical-screens.txt", terminal_.transcript()));
  EXPECT_TRUE(files_.positions_read(plan_file).empty()) << "default skins never read the skin plan";
}

// The lines run by the built-in commands over the one world: a line finds
// what an earlier one copied, so the erases after "Common\*.*" take the
// pictures of the other sides and the Dunkirk files it brought.
TEST_F(DaysetupRun, LaterLinesFindWhatEarlierLinesCopied) {
  terminal_.type_line("12/05/40");
  terminal_.type_keys("FCD");
  EXPECT_EQ(run(), 0);
  std::set<std::string> names;
  for (const auto& [name, file] : folders_.files_in("C:/EAW")) names.insert(name);
  std::set<std::string> expected = {"EAW.EXE",      "Dnames.str", "Tarnames.str",
                                    "Frntline.dat", "MainF.pic",  "Main2.pic"};
  for (const SkinFolder& type : skin_folder_table) expected.insert("P" + std::string(type.folder) + ".TPC");
  EXPECT_EQ(names, expected);
  const std::pair<const char*, const char*> copied[] = {
      {"C:/EAW/Main2.pic", "Common\\MainF.pic"},
      {"C:/EAW/Frntline.dat", "Frntli03.dat"},
      {"C:/EAW/P109E.TPC", "109E set 1"},
  };
  for (const auto& [path, bytes] : copied) {
    ASSERT_TRUE(folders_.file(path)) << path;
    EXPECT_EQ(folders_.file(path)->bytes, bytes) << path;
  }
}

// The same questions and draws, then what every line would change in the
// simulator folder as it stands, later lines seeing what earlier ones did;
// nothing is changed.
TEST_F(DaysetupRun, ADryRunListsWhatEachLineWouldChangeAndChangesNothing) {
  take_away_addon();
  for (const char* folder : {"C:/EAW/KORVALE/Common", "C:/EAW/KORVALE/HURR", "C:/EAW/KORVALE/HURR/1",
                             "C:/EAW/KORVALE/109E", "C:/EAW/KORVALE/109E/1", "C:/EAW/KORVALE/109E/2"}) {
    folders_.add_folder(folder);
  }
  for (const char* file : {"C:/EAW/PHURR.TPC", "C:/EAW/P109E.3DZ", "C:/EAW/Hngr01.mpc", "C:/EAW/mission1.flt",
                           "C:/EAW/Dnames.str", "C:/EAW/MainF.pic", "C:/EAW/Main2.pic", "C:/EAW/EAW.exe",
                           "C:/EAW/KORVALE/Dnames.str", "C:/EAW/KORVALE/Tarnames.str",
                           "C:/EAW/KORVALE/Frntli03.dat", "C:/EAW/KORVALE/Common/Targets.dat",
                           "C:/EAW/KORVALE/Common/MainF.pic", "C:/EAW/KORVALE/Common/TargDunk.dat",
                           "C:/EAW/KORVALE/HURR/1/PHURR.TPC", "C:/EAW/KORVALE/HURR/1/PHURR.3DZ",
                           "C:/EAW/KORVALE/109E/1/P109E.TPC", "C:/EAW/KORVALE/109E/2/P109E.TPC"}) {
    folders_.add_file(file, file);
  }
  plan(0, 16, 2);  // 109E, drawn from two sets on the French side
  const auto before = folders_.files_in("C:/EAW");
  terminal_.type_line("12/05/40");
  terminal_.type_keys("FCR");
  EXPECT_EQ(run_dry(daysetup::run), 0);
  EXPECT_EQ(terminal_.last_screen(), testdata("dry-run-screen.txt", terminal_.last_screen()));
  EXPECT_EQ(folders_.files_in("C:/EAW"), before);
  EXPECT_FALSE(folders_.has_folder("C:/EAW/Korvale originals")) << "a dry run kept something";
  // The full listing, into a file the player names outside the folders: the
  // same draws (a clock afresh), every line with what it would change.
  clock_ = testing::FakeClock();
  folders_.add_folder("C:/OUT");
  terminal_.type_line("12/05/40");
  terminal_.type_keys("FCR");
  EXPECT_EQ(run_dry(daysetup::run, "C:\\OUT\\listing.txt"), 0);
  ASSERT_TRUE(folders_.file("C:/OUT/listing.txt"));
  const std::string listing = folders_.file("C:/OUT/listing.txt")->bytes;
  EXPECT_EQ(listing, testdata("dry-run-listing.txt", listing));
  EXPECT_THAT(terminal_.last_screen(),
              HasSubstr(" Every line and what it would change is in C:/OUT/listing.txt.$\n"));
  EXPECT_EQ(folders_.files_in("C:/EAW"), before);
  EXPECT_EQ(folders_.files_in("C:/OUT").size(), 1u) << "the listing left a file of its own beside it";
  // The same lines and draws as a run that changes the folder: the built-in
  // commands over the folders in memory, behind the keep, where a COPY
  // changes what the lines after it find.
  const int readings = clock_.readings;
  clock_ = testing::FakeClock();
  terminal_.type_line("12/05/40");
  terminal_.type_keys("FCR");
  testing::MemoryInterpreter builtin(folders_);
  carrying_out_ = &builtin;
  // The skin folders the dry run said were missing fail the lines for real.
  EXPECT_EQ(run(), exit_commands_failed);
  EXPECT_EQ(builtin.lines, dry_lines_);
  EXPECT_EQ(clock_.readings, readings);
  EXPECT_TRUE(folders_.has_folder("C:/EAW/Korvale originals")) << "the real run kept what it changed";
}

TEST_F(DaysetupRun, KeysThatAreNoAnswerAreIgnoredAtEveryWait) {
  terminal_.type_line("29/05/40");
  terminal_.type_keys("x1\r ");
  terminal_.press_extended('H');
  terminal_.type_keys("g");
  terminal_.type_keys("rdyn");
  terminal_.press_extended('K');
  terminal_.type_keys("c");
  terminal_.type_keys("qcrd");
  terminal_.type_keys("N");
  terminal_.type_keys("qacyn");
  terminal_.type_keys("D");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(terminal_.keys_left(), 0u);
  ASSERT_EQ(interpreter_.lines.size(), 40u);
  EXPECT_EQ(interpreter_.lines[9], "COPY C:\\EAW\\KORVALE\\Tarnames.str C:\\EAW\\Tarnames.str");
  EXPECT_EQ(interpreter_.lines[10], "COPY C:\\EAW\\KORVALE\\Frntli14.dat C:\\EAW\\Frntline.dat");
}

TEST_F(DaysetupRun, DunkirkWithReplacementAndRandomSkinsOnTheGermanSide) {
  plan(0, 9, 1);   // HURR, German list
  plan(1, 16, 3);  // 109E, not on the German list
  plan(2, 11, 3);  // SP09: drawn, then replaced by set 4
  plan(3, 29, 1);  // P38H by its second code
  plan(4, 24, 5);  // no folder
  terminal_.type_line("28/05/40");
  terminal_.type_keys("GCYR");
  EXPECT_EQ(run(), 0);
  const auto& lines = interpreter_.lines;
  // Records 1 and 4 run nothing; records 5 to 29 read as type 0, count 0: P38H set 1.
  ASSERT_EQ(lines.size(), 16u + 26 + 28 + 1);
  EXPECT_EQ(joined(std::vector<std::string>(lines.begin(), lines.begin() + 42)),
            testdata("dunkirk-german-lines.txt",
                     joined(std::vector<std::string>(lines.begin(), lines.begin() + 42))));
  EXPECT_EQ(lines[42], "COPY C:\\EAW\\KORVALE\\HURR\\1\\*.*  C:\\EAW");
  EXPECT_TRUE(
      std::regex_match(lines[43], std::regex(R"(COPY C:\\EAW\\KORVALE\\SP09\\[123]\\\*\.\*  C:\\EAW)")))
      << lines[43];
  EXPECT_EQ(lines[44], "COPY C:\\EAW\\KORVALE\\P38H\\1\\*.*  C:\\EAW");
  for (std::size_t i = 45; i < 70; ++i)
    EXPECT_EQ(lines[i], "COPY C:\\EAW\\KORVALE\\P38H\\1\\*.*  C:\\EAW") << i;
  EXPECT_EQ(lines[70], "COPY C:\\EAW\\KORVALE\\SP09\\4\\*.* C:\\EAW\\*.*");
  EXPECT_EQ(clock_.readings, 30);  // a fresh seed for every record
  EXPECT_EQ(terminal_.transcript(), testdata("dunkirk-german-screens.txt", terminal_.transcript()));
}

TEST_F(DaysetupRun, AlliedSidesRandomiseTheGermanTypes) {
  plan(0, 9, 1);   // HURR: not on the allied list
  plan(1, 16, 1);  // 109E
  plan(2, 2, 1);   // P47C
  for (const char* side : {"F", "B"}) {
    interpreter_.lines.clear();
    terminal_.type_line("10/06/40");
    terminal_.type_keys(side);
    terminal_.type_keys("CR");
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(interpreter_.lines.size(), 14u + 26 + 2) << side;
    EXPECT_EQ(interpreter_.lines[40], "COPY C:\\EAW\\KORVALE\\109E\\1\\*.*  C:\\EAW");
    EXPECT_EQ(interpreter_.lines[41], "COPY C:\\EAW\\KORVALE\\P47C\\1\\*.*  C:\\EAW");
  }
}

TEST_F(DaysetupRun, RestartsForgetEveryAnswer) {
  terminal_.type_line("23/06/40");  // unlisted: restart after the side key
  terminal_.type_keys("G");
  terminal_.type_line("01/06/40");
  terminal_.type_keys("GA");  // abort at the confirmation
  terminal_.type_line("01/06/40");
  terminal_.type_keys("GCA");  // abort in the Dunkirk dialogue
  terminal_.type_line("22/06/40");
  terminal_.type_keys("BCD");
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(interpreter_.lines.size(), 40u);
  EXPECT_EQ(interpreter_.lines[9], "COPY C:\\EAW\\KORVALE\\Tarnames.str C:\\EAW\\Tarnames.str");
  EXPECT_EQ(interpreter_.lines[10], "COPY C:\\EAW\\KORVALE\\Frntli2C.dat C:\\EAW\\Frntline.dat");
  EXPECT_EQ(interpreter_.lines[11], "COPY C:\\EAW\\KORVALE\\Common\\MainB.pic C:\\EAW\\Main2.pic");
  EXPECT_EQ(terminal_.transcript(), testdata("restarts-screens.txt", terminal_.transcript()));
}

TEST_F(DaysetupRun, QuitEndsAtOnceWithNothingInstalled) {
  terminal_.type_line("12/05/40");
  terminal_.type_keys("Fq");
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(interpreter_.lines.empty());
  EXPECT_THAT(terminal_.transcript(), Not(HasSubstr("Check your six")));
  const std::string last_row = " Quit <{14}Q{7}>, Abort <{14}A{7}> or continue <{14}C{7}> ? $\n";
  EXPECT_THAT(terminal_.transcript(), EndsWith(last_row));
}

TEST_F(DaysetupRun, FailedCommandsAreShownInRedWithTheirReasonsAndGiveStatusOne) {
  interpreter_.failing = {"COPY C:\\EAW\\KORVALE\\Frntli03.dat C:\\EAW\\Frntline.dat",
                          "COPY C:\\EAW\\KORVALE\\HURR\\1\\*.* C:\\EAW", "ERASE C:\\EAW\\*.flt"};
  // Each line's reason below it, a row for each cause; the ERASE said nothing.
  interpreter_.reasons = {
      {"COPY C:\\EAW\\KORVALE\\Frntli03.dat C:\\EAW\\Frntline.dat",
       "File not found - C:\\EAW\\KORVALE\\Frntli03.dat"},
      {"COPY C:\\EAW\\KORVALE\\HURR\\1\\*.* C:\\EAW",
       "Cannot copy 12 files: Permission denied\nCannot copy C:\\EAW\\KORVALE\\HURR\\1\\P9.TPC: Disk full"}};
  terminal_.type_line("12/05/40");
  terminal_.type_keys("FCD");
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(interpreter_.lines.size(), 40u);
  EXPECT_EQ(terminal_.last_screen(), testdata("failed-commands-screen.txt", terminal_.last_screen()));
}

// However many lines fail, the closing screen fits an 80x25 window with its
// headline: the failed lines that have no room are counted on a row that
// sends the player to the run log.
TEST_F(DaysetupRun, AClosingScreenOfFailedLinesFitsTheWindow) {
  terminal_.type_line("12/05/40");
  terminal_.type_keys("FCD");
  ASSERT_EQ(run(), 0);
  std::vector<std::string> copies;
  for (const std::string& line : interpreter_.lines)
    if (line.starts_with("COPY ")) copies.push_back(line);
  ASSERT_GT(copies.size(), 20u);
  struct Case {
    std::size_t failing;
    std::size_t shown;  // of the failed lines, on the screen
  };
  // 9 rows for the failed lines: the warning, then a line and its reason a
  // line; when not all fit, the last row counts the others.
  for (const Case c : {Case{3, 3}, Case{4, 4}, Case{5, 3}, Case{20, 3}}) {
    SCOPED_TRACE(c.failing);
    start_afresh();
    interpreter_.lines.clear();
    interpreter_.failing = {copies.begin(), copies.begin() + static_cast<long>(c.failing)};
    interpreter_.failing_reason = "Access is denied.";
    terminal_ = testing::FakeTerminal();
    terminal_.type_line("12/05/40");
    terminal_.type_keys("FCD");
    EXPECT_EQ(run(), 1);
    const std::string screen = terminal_.last_screen();
    std::vector<std::string> rows;
    for (std::size_t at = 0, end; (end = screen.find("$\n", at)) != std::string::npos; at = end + 2)
      rows.push_back(screen.substr(at, end - at));
    EXPECT_LE(rows.size(), 24u) << screen;
    ASSERT_GE(rows.size(), 9u);
    EXPECT_EQ(rows[8], "{7} The set-up of single missions on May 12th 1940 is incomplete:");
    std::size_t shown = 0;
    for (const std::string& line : interpreter_.failing)
      shown += screen.find("  " + line + "$\n") != std::string::npos;
    EXPECT_EQ(shown, c.shown);
    const std::string more = "  ... and " + std::to_string(c.failing - c.shown) + " more line" +
                             (c.failing - c.shown == 1 ? "" : "s") +
                             ": runs.log in Korvale originals tells every line.";
    EXPECT_EQ(screen.find(more) != std::string::npos, c.failing > c.shown) << screen;
    EXPECT_THAT(screen, HasSubstr("then run daysetup again.$\n$\n  Check your six !"));
  }
}

TEST_F(DaysetupRun, FoldersTooLongForTheLinesStopBeforeTheQuestionThatNeedsThem) {
  const auto too_long = [](int longest) {
    return "Illegal function call$\n"
           "The folders in ListOR.fil are too long for a command line:$\n"
           "the longest line would be " +
           std::to_string(longest) + " characters, and the limit is 124.$\n" + advice_rows() +
           "Hit any key to return to system$\n";
  };
  struct Case {
    const char* name;
    int folder_length;
    const char* date;  // typed when asked for
    const char* keys;
    std::string end;  // the end of the transcript
  };
  const Case cases[] = {
      // "COPY " + (49 + 16) + " " + (49 + 9) = 129: the main screen's picture, on every run.
      {"every run", 45, nullptr, "", "{clear}\n" + too_long(129)},
      // 37 + 2 x 44 = 125 with the replacement; 31 + 88 = 119 without it would fit.
      {"the Dunkirk variant once chosen", 40, "28/05/40", "FCY",
       " Replace Gladiator 1 with Spit 1 <{14}Y{7}>, or not <{14}N{7}> ? Press <{14}A{7}> to abort $\n" +
           too_long(125)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string long_sim = "C:\\" + std::string(c.folder_length, 'S') + "\\";
    const std::string long_add = "C:\\" + std::string(c.folder_length, 'A') + "\\";
    testing::write_path_block(files_, long_sim, "", long_add);
    files_.add_folder(long_sim);
    files_.add_folder(long_add);
    folders_.add_folder("C:/" + std::string(c.folder_length, 'S'));
    files_.write_at(long_sim + "EAW.EXE", 0, "the simulator");
    terminal_ = testing::FakeTerminal();
    if (c.date != nullptr) terminal_.type_line(c.date);
    terminal_.type_keys(c.keys);
    terminal_.type_keys(" ");  // the key that returns to the system
    EXPECT_EQ(run(), exit_fatal);
    EXPECT_TRUE(interpreter_.lines.empty());
    EXPECT_EQ(terminal_.keys_left(), 0u);
    EXPECT_THAT(terminal_.transcript(), EndsWith(c.end));
  }
}

TEST_F(DaysetupRun, ASimulatorFolderThatCannotBeWrittenStopsBeforeTheFirstQuestion) {
  folders_.fail("write_text", temporary_name(0, 0), "Permission denied");
  terminal_.type_keys(" ");  // the key that returns to the system
  EXPECT_EQ(run(), exit_fatal);
  EXPECT_TRUE(interpreter_.lines.empty());
  EXPECT_EQ(terminal_.transcript(),
            "{clear}\nThe simulator folder cannot be written: Permission denied.$\nNothing was changed.$\n"
            "Hit any key to return to system$\n");
}

// The refusal names the holder when the run log ends with a run that has no
// end: the one that holds the folder, running or stopped.
TEST_F(DaysetupRun, AnotherProgramOnTheSimulatorFolderStopsBeforeTheFirstQuestion) {
  const std::string generic =
      " Another set-up or restore is running on this simulator folder: let it end, then$\n"
      " run this program again.$\n";
  const std::string finished_run =
      "2026-05-15 13:00:00 daysetup: started, version 1.0\n"
      "2026-05-15 13:00:02 daysetup: finished\n";
  struct Case {
    const char* name;
    std::optional<std::string> log;  // runs.log in the store, when there is one
    std::string message;
  };
  const Case cases[] = {
      {"no log", std::nullopt, generic},
      {"the last run ended", finished_run, generic},
      {"a daysetup under way today",
       finished_run + "2026-05-15 14:00:01 daysetup: started, version 1.0\n"
                      "2026-05-15 14:00:01 daysetup: sets up: Single missions\n",
       " A daysetup started at 14:00:01 holds this simulator folder:$\n"
       " let it end, then run this program again.$\n"},
      {"a restore since yesterday", finished_run + "2026-05-14 23:59:58 restore: started, version 1.0\n",
       " A restore started on 2026-05-14 at 23:59:58 holds this simulator folder:$\n"
       " let it end, then run this program again.$\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start_afresh();
    interpreter_.lines.clear();
    locks_.requests.clear();
    terminal_ = testing::FakeTerminal();
    if (c.log) {
      folders_.add_folder("C:/EAW/Korvale originals");
      folders_.add_file("C:/EAW/Korvale originals/runs.log", *c.log);
    }
    // The folder itself is locked, as the folder work finds it.
    const std::string folder = folders_.find(sim).folder;
    ASSERT_FALSE(folder.empty());
    locks_.held_elsewhere.insert(folder);
    terminal_.type_keys(" ");  // the key that returns to the system
    EXPECT_EQ(run(), exit_fatal);
    EXPECT_EQ(locks_.requests, std::vector<std::string>{folder});
    EXPECT_TRUE(interpreter_.lines.empty());
    EXPECT_EQ(terminal_.keys_left(), 0u);
    EXPECT_EQ(terminal_.transcript(), "{clear}\n" + c.message + "Hit any key to return to system$\n");
    const auto log = folders_.file("C:/EAW/Korvale originals/runs.log");
    EXPECT_EQ(log ? std::optional<std::string>(log->bytes) : std::nullopt, c.log) << "the refused run wrote";
  }
}

// What stops every run is found before the first question, with nothing
// changed: a folder that is not the simulator's, an interpreter that cannot
// start (a dry run starts none, so it goes on).
TEST_F(DaysetupRun, NoEawExeOrAnInterpreterThatCannotStartStopsBeforeTheFirstQuestion) {
  struct NoStart : Interpreter {
    int execute(const Command&) override {
      ++ran;
      return 0;
    }
    void check_start() override {
      throw FatalError("Illegal function call",
                       "COMSPEC names C:\\NONE.EXE, which cannot be started: Not found");
    }
    int ran = 0;
  };
  struct Case {
    const char* name;
    bool no_eaw_exe;
    bool no_start;
    std::string screen;
  };
  const Case cases[] = {
      {"no EAW.EXE", true, false,
       "There is no EAW.EXE (in any letter case) in the simulator folder$\n  C:\\EAW\\$\n"
       "ListOR.fil must name the folder of EAW first. Nothing was changed.$\n"
       "The README beside the programs says what to do when EAW has no EAW.EXE.$\n"},
      {"an interpreter that cannot start", false, true,
       "Illegal function call$\nCOMSPEC names C:\\NONE.EXE, which cannot be started: Not found$\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start_afresh();
    NoStart none;
    carrying_out_ = c.no_start ? static_cast<Interpreter*>(&none) : &interpreter_;
    if (c.no_eaw_exe) files_.remove(std::string(sim) + "EAW.EXE");
    const auto before = folders_.files_in("C:/EAW");
    terminal_ = testing::FakeTerminal();
    terminal_.type_keys(" ");  // the key that returns to the system
    EXPECT_EQ(run(), exit_fatal);
    EXPECT_EQ(terminal_.transcript(), "{clear}\n" + c.screen + "Hit any key to return to system$\n");
    EXPECT_EQ(none.ran, 0);
    EXPECT_EQ(folders_.files_in("C:/EAW"), before);
    EXPECT_FALSE(folders_.has_folder("C:/EAW/Korvale originals")) << "a store was made";
  }
  // A dry run runs no interpreter: it goes on to its questions.
  start_afresh();
  NoStart none;
  carrying_out_ = &none;
  terminal_ = testing::FakeTerminal();
  terminal_.type_line("12/05/40");
  terminal_.type_keys("FCD");
  EXPECT_EQ(run_dry(daysetup::run), exit_ok);
  EXPECT_EQ(none.ran, 0);
}

TEST_F(DaysetupRun, UnusableFoldersStopAtTheStart) {
  struct Case {
    std::string simulator;
    std::string addon;
    std::string screen;
  };
  const Case cases[] = {
      {"", addon, "The simulator folder in ListOR.fil is empty$\n"},
      {"C:\\NOSIM\\", addon,
       "Path not found$\nThe simulator folder in ListOR.fil does not exist: C:\\NOSIM\\$\n"},
      {sim, "C:\\EAW\\NOADDON",
       "Path not found$\nThe add-on folder in ListOR.fil does not exist: C:\\EAW\\NOADDON$\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.simulator + " " + c.addon);
    testing::write_path_block(files_, c.simulator, "", c.addon);
    terminal_.type_keys("x");
    EXPECT_EQ(run(), exit_fatal);
    EXPECT_TRUE(interpreter_.lines.empty());
    EXPECT_EQ(terminal_.last_screen(), c.screen + "Hit any key to return to system$\n");
  }
}

TEST_F(DaysetupRun, NoListFileTellsWhereToRunFrom) {
  files_.remove("ListOR.fil");
  terminal_.type_keys(" ");
  EXPECT_EQ(run(), exit_fatal);
  EXPECT_EQ(terminal_.transcript(),
            "{clear}\nThere is no ListOR.fil here: run the program from the add-on folder$\n"
            "Hit any key to return to system$\n");
}

TEST_F(DaysetupRun, AnUnreadableSkinPlanStopsBeforeTheFirstCommandOfARandomRun) {
  files_.write_at(plan_file, 0, "plan");
  files_.make_unreadable(plan_file);
  terminal_.type_line("12/05/40");
  terminal_.type_keys("FCR ");
  EXPECT_EQ(run(), exit_fatal);
  EXPECT_TRUE(interpreter_.lines.empty());
  const std::string end =
      "Permission denied$\nThe skin plan C:\\EAW\\KORVALE\\RANDPLAN.fil cannot be read$\n"
      "Hit any key to return to system$\n";
  EXPECT_THAT(terminal_.transcript(), EndsWith(end));

  // Default skins never read it.
  terminal_.type_line("12/05/40");
  terminal_.type_keys("FCD");
  EXPECT_EQ(run(), exit_ok);
  EXPECT_EQ(interpreter_.lines.size(), 40u);
}

TEST_F(DaysetupRun, InputThatEndsStopsWithStatusTwo) {
  terminal_.type_line("12/05/40");
  terminal_.type_keys("FC");
  EXPECT_EQ(run(), exit_fatal);
  EXPECT_TRUE(interpreter_.lines.empty());
  const std::string end = "> ? $\nInput ended, so the program stops here$\n";
  EXPECT_THAT(terminal_.transcript(), EndsWith(end));
}

TEST_F(DaysetupRun, TheRunLogSaysWhatWasSetUpEachLineAndHowTheRunEnded) {
  const std::string log_path = "C:/EAW/Korvale originals/runs.log";
  struct Case {
    std::string keys;
    std::set<std::string> failing;
    int status;
    int lines;
    std::string sets_up;
    std::string end;
  };
  const Case cases[] = {
      {"FCD", {}, exit_ok, 40, "Single missions on May 12th 1940, French side, default skins", "finished"},
      {"FCD",
       {"ERASE C:\\EAW\\*.flt"},
       exit_commands_failed,
       40,
       "Single missions on May 12th 1940, French side, default skins",
       "finished, 1 line failed"},
      // Random skins with a skin plan that cannot be read.
      {"GCR ",
       {},
       exit_fatal,
       0,
       "Single missions on May 12th 1940, German side, random skins",
       "stopped on a fatal error: "},
      // The side spelt as the question spells it.
      {"BCD",
       {},
       exit_ok,
       40,
       "Single missions on May 12th 1940, British/Belgian/Dutch side, default skins",
       "finished"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    start_afresh();
    lay_out_front_lines();
    folders_.add_folder("C:/EAW/Korvale originals");
    terminal_ = testing::FakeTerminal();
    interpreter_.failing = c.failing;
    interpreter_.failing_reason = "Access denied";
    if (c.status == exit_fatal) files_.make_unreadable(plan_file);
    terminal_.type_line("12/05/40");
    terminal_.type_keys(c.keys);
    EXPECT_EQ(run(), c.status);
    const std::optional<testing::MemoryFile> log = folders_.file(log_path);
    ASSERT_TRUE(log);
    const std::vector<LoggedRun> runs = parse_run_log(log->bytes);
    ASSERT_EQ(runs.size(), 1u) << log->bytes;
    EXPECT_EQ(runs[0].program, "daysetup");
    EXPECT_EQ(runs[0].sets_up, c.sets_up);
    EXPECT_EQ(runs[0].lines, c.lines);
    EXPECT_EQ(runs[0].lines_failed, static_cast<int>(c.failing.size()));
    EXPECT_THAT(runs[0].end, ::testing::StartsWith(c.end));
    for (const std::string& line : c.failing) {
      EXPECT_THAT(log->bytes, HasSubstr("daysetup: failed: " + line + " (Access denied)\n"));
    }
  }
}

TEST_F(DaysetupRun, TheRunLogMakesNoStoreAndAQuitLeavesNoRecord) {
  // Lines that find nothing in the add-on and, told they succeeded, change
  // nothing: the keep has nothing to keep.
  take_away_addon();
  files_.remove(std::string(addon) + "Frntli03.dat");
  testing::RecordingInterpreter changes_nothing;
  carrying_out_ = &changes_nothing;
  terminal_.type_line("12/05/40");
  terminal_.type_keys("FCD");
  EXPECT_EQ(run(), exit_ok);
  EXPECT_FALSE(folders_.has_folder("C:/EAW/Korvale originals")) << "a run that kept nothing made the store";

  folders_.add_folder("C:/EAW/Korvale originals");
  terminal_ = testing::FakeTerminal();
  terminal_.type_line("12/05/40");
  terminal_.type_keys("FQ");
  EXPECT_EQ(run(), exit_ok);
  EXPECT_FALSE(folders_.file("C:/EAW/Korvale originals/runs.log")) << "a quit changed nothing, so no record";
}

}  // namespace
}  // namespace korvale::daysetup
