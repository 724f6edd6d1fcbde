#include "campnext/run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "base/temporary_name.h"
#include "doubles/memory_interpreter.h"
#include "doubles/recording_interpreter.h"
#include "store/run_log.h"
#include "support/run_fixture.h"

namespace korvale::campnext {
namespace {

using ::testing::HasSubstr;
using testing::joined;
using ::testing::Not;

// campnext runs from the add-on folder, whose "ListOR.fil" holds the path
// block; the career template comes from the add-on's "LISTOR.fil".
class CampnextRun : public testing::RunFixture {
 protected:
  const std::string list_file = std::string(addon) + "LISTOR.fil";
  const std::string plan_file = std::string(addon) + "RANDPLAN.fil";
  /// The files of a campaign under way, which every run reads.
  const std::vector<std::string> campaign = {std::string(save) + "CareerXX.sve", list_file,
                                             std::string(addon) + "CareerXX.sve",
                                             std::string(addon) + "CareerXX.fil"};

  CampnextRun() {
    for (const std::string& file : campaign) files_.write_at(file, 0, std::string(1, '\0'));
  }

  void career_template(std::string_view name) { files_.write_at(list_file, 16, name); }
  void player_type(int code) {
    files_.write_at(std::string(save) + "CareerXX.sve", 149046, std::string(1, static_cast<char>(code)));
  }
  void pilot(int side, int rank, std::string_view name, std::string_view squadron, int month, int day,
             std::string_view location, std::string_view aircraft) {
    const std::string save_file = std::string(addon) + "CareerXX.sve";
    files_.write_at(save_file, 5, std::string(name) + '\0');
    files_.write_at(save_file, 150599, std::string(1, static_cast<char>(rank)));
    const std::string file = std::string(addon) + "CareerXX.fil";
    files_.write_at(file, 0, std::string(1, static_cast<char>(side)));
    files_.write_at(file, 33, std::string(squadron) + '\0');
    files_.write_at(file, 96, "\x02");  // entry 2, at offset 192
    files_.write_at(file, 192 + 3, std::string{static_cast<char>(month), static_cast<char>(day)});
    files_.write_at(file, 192 + 16, std::string(location) + '\0');
    files_.write_at(file, 192 + 48, std::string(aircraft) + '\0');
  }

  int run() { return RunFixture::run(campnext::run); }
};

TEST_F(CampnextRun, OwnTypeGetsTheTemplatesSetAndOthersADrawnOne) {
  struct Case {
    std::string career_template;
    const char* own_set;
  };
  const Case cases[] = {
      {"CareerFF", "3"}, {"CareerGA", "2"}, {"CareerFE", "2"}, {"careerga", "1"}, {std::string(8, '\0'), "1"},
  };
  player_type(9);
  plan(0, 9, 1);   // the player's type: the template's set, even above the count
  plan(1, 16, 0);  // count 0: nothing
  plan(2, 28, 1);  // another type: drawn, and a count of 1 draws set 1
  plan(3, 24, 4);  // no folder
  plan(4, 9, 2);   // the player's type again: the same set again
  plan(5, 29, 1);  // P38H by its second code
  plan(6, 9, 0);   // the player's type with count 0: nothing
  for (const Case& c : cases) {
    interpreter_.lines.clear();
    clock_.readings = 0;
    career_template(c.career_template);
    EXPECT_EQ(run(), 0);
    const std::string own = std::string("COPY C:\\EAW\\KORVALE\\HURR\\") + c.own_set + "\\*.*  C:\\EAW";
    EXPECT_EQ(interpreter_.lines, (std::vector<std::string>{
                                      "ERASE C:\\EAW\\P*.TPC",
                                      "ERASE C:\\EAW\\P*.3DZ",
                                      own,
                                      "COPY C:\\EAW\\KORVALE\\H111\\1\\*.*  C:\\EAW",
                                      own,
                                      "COPY C:\\EAW\\KORVALE\\P38H\\1\\*.*  C:\\EAW",
                                  }))
        << c.career_template;
    EXPECT_EQ(clock_.readings, 3) << "only records 2, 3 and 5 draw";
  }
}

TEST_F(CampnextRun, ClosingScreenOfAGermanPilot) {
  pilot(1, 3, "Werner Brandt", "II./JG 26", 4, 11, "Dortmund", "Bf 109E-3");
  player_type(16);
  plan(0, 16, 3);
  career_template("CareerGB");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(interpreter_.lines.back(), "COPY C:\\EAW\\KORVALE\\109E\\1\\*.*  C:\\EAW");
  EXPECT_EQ(terminal_.transcript(), testdata("german-pilot-screens.txt", terminal_.transcript()));
}

TEST_F(CampnextRun, ClosingScreenOfABritishPilot) {
  pilot(3, 6, "Peter Hale", "No. 85 Squadron", 5, 2, "Lille-Seclin", "Hurricane I");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(terminal_.last_screen(), testdata("british-pilot-screen.txt", terminal_.last_screen()));
}

TEST_F(CampnextRun, AllCampaignFilesMissing) {
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(interpreter_.lines, (std::vector<std::string>{"ERASE C:\\EAW\\P*.TPC", "ERASE C:\\EAW\\P*.3DZ"}));
  const std::string report =
      "{3} RANK & NAME : {7} $\n$\n{3} SQUADRON :    {7} equipped with $\n$\n"
      "{4}      Current location : $\n      Current date :     {7}0$\n";
  EXPECT_THAT(terminal_.last_screen(), HasSubstr(report));
}

// With the add-on in the simulator folder, a set that brings a "LISTOR.fil"
// changes the career template the next record reads: the built-in's copy
// lands in the one world that the byte read reads. Lines that change nothing
// leave the template as it was.
TEST_F(CampnextRun, ALinesCopyChangesWhatTheNextRecordReads) {
  struct Case {
    bool lines_change_files;
    const char* second_set;
  };
  for (const Case& c : {Case{true, "2"}, Case{false, "3"}}) {
    SCOPED_TRACE(c.lines_change_files);
    start_afresh();
    testing::write_path_block(files_, sim, save, sim);
    const std::string add(sim);
    for (const std::string& file :
         {std::string(save) + "CareerXX.sve", add + "CareerXX.sve", add + "CareerXX.fil"})
      files_.write_at(file, 0, std::string(1, '\0'));
    files_.write_at(std::string(save) + "CareerXX.sve", 149046, "\x09");  // the player flies HURR
    files_.write_at(add + "LISTOR.fil", 16, "CareerFF");                  // set 3
    for (const char* set : {"2", "3"}) files_.write_at(add + "HURR\\" + set + "\\PHURR.TPC", 0, set);
    files_.write_at(add + "HURR\\3\\LISTOR.fil", 16, "CareerGA");  // set 2
    testing::write_plan_record(files_, add + "RANDPLAN.fil", 0, 9, 1);
    testing::write_plan_record(files_, add + "RANDPLAN.fil", 1, 9, 1);
    testing::RecordingInterpreter changes_nothing;
    carrying_out_ = c.lines_change_files ? static_cast<Interpreter*>(&interpreter_) : &changes_nothing;
    interpreter_.lines.clear();
    EXPECT_EQ(run(), 0);
    const std::vector<std::string> lines = c.lines_change_files ? interpreter_.lines : changes_nothing.lines;
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "ERASE C:\\EAW\\P*.TPC", "ERASE C:\\EAW\\P*.3DZ", "COPY C:\\EAW\\HURR\\3\\*.*  C:\\EAW",
                  std::string("COPY C:\\EAW\\HURR\\") + c.second_set + "\\*.*  C:\\EAW"}));
  }
}

TEST_F(CampnextRun, TheCareerTemplateIsReadAfreshForEveryRecord) {
  player_type(9);
  plan(0, 9, 1);
  plan(1, 16, 2);
  career_template("CareerFF");
  EXPECT_EQ(run(), 0);
  std::vector<testing::MemoryFiles::Read> walk;
  for (const auto& read : files_.reads) {
    if (read.file == plan_file || read.file == list_file) walk.push_back(read);
  }
  std::vector<testing::MemoryFiles::Read> expected{{plan_file, 1}};  // the plan checked before the erases
  for (long k = 0; k < 30; ++k) {
    expected.push_back({plan_file, 16 * k + 1});
    expected.push_back({plan_file, 16 * k + 3});
    for (long i = 17; i <= 24; ++i) expected.push_back({list_file, i});
  }
  EXPECT_EQ(walk, expected);
}

TEST_F(CampnextRun, FailedCommandsAreShownBeforeTheSignOff) {
  player_type(9);
  plan(0, 9, 1);
  plan(1, 22, 1);
  career_template("CareerFF");
  interpreter_.failing = {"COPY C:\\EAW\\KORVALE\\HURR\\3\\*.*  C:\\EAW", "ERASE C:\\EAW\\P*.TPC"};
  interpreter_.failing_reason = "Access is denied.";
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(terminal_.last_screen(), testdata("failed-commands-screen.txt", terminal_.last_screen()));
}

// However many lines fail, the closing screen fits an 80x25 window with its
// headline and the pilot's rank, and says nothing of running EAW.
TEST_F(CampnextRun, AClosingScreenOfFailedLinesFitsTheWindow) {
  player_type(9);
  for (int k = 0; k < 12; ++k) plan(k, skin_folder_table[static_cast<std::size_t>(k)].type_code, 1);
  ASSERT_EQ(run(), 0);
  std::vector<std::string> copies;
  for (const std::string& line : interpreter_.lines)
    if (line.starts_with("COPY ")) copies.push_back(line);
  ASSERT_EQ(copies.size(), 12u);
  struct Case {
    std::size_t failing;
    std::size_t shown;  // of the failed lines, on the screen
  };
  // 8 rows for the failed lines: the warning, then a line and its reason a
  // line; when not all fit, the last row counts the others.
  for (const Case c : {Case{1, 1}, Case{3, 3}, Case{4, 3}, Case{12, 3}}) {
    SCOPED_TRACE(c.failing);
    interpreter_.lines.clear();
    interpreter_.failing = {copies.begin(), copies.begin() + static_cast<long>(c.failing)};
    interpreter_.failing_reason = "Access is denied.";
    terminal_ = testing::FakeTerminal();
    EXPECT_EQ(run(), 1);
    const std::string screen = terminal_.last_screen();
    std::vector<std::string> rows;
    for (std::size_t at = 0, end; (end = screen.find("$\n", at)) != std::string::npos; at = end + 2)
      rows.push_back(screen.substr(at, end - at));
    EXPECT_LE(rows.size(), 24u) << screen;
    ASSERT_GE(rows.size(), 9u);
    EXPECT_EQ(rows[6], "  The set-up of the next mission is incomplete: see the failed lines below.");
    EXPECT_THAT(rows[8], HasSubstr("RANK & NAME"));
    EXPECT_THAT(screen, Not(HasSubstr("run EAW")));
    EXPECT_THAT(screen, Not(HasSubstr("Next Mission")));
    std::size_t shown = 0;
    for (const std::string& line : interpreter_.failing)
      shown += screen.find("  " + line + "$\n") != std::string::npos;
    EXPECT_EQ(shown, c.shown);
    const std::size_t more = c.failing - c.shown;
    EXPECT_EQ(screen.find("  ... and " + std::to_string(more) +
                          (more == 1 ? " more line:" : " more lines:")) != std::string::npos,
              more > 0)
        << screen;
  }
}

TEST_F(CampnextRun, WithoutACampaignNothingChanges) {
  player_type(9);
  plan(0, 9, 1);
  // Each screen names the file that is missing.
  const auto addon_file = [](const char* name) {
    return std::string("The add-on's campaign file ") + name +
           " is missing from the add-on folder$\n"
           "  C:\\EAW\\KORVALE\\$\n"
           "campnext reads the campaign there. Nothing was changed.$\n";
  };
  const std::map<std::string, std::string> screens = {
      {std::string(save) + "CareerXX.sve",
       "There is no campaign of the add-on in C:\\EAW\\SAVE\\: start one in EAW first.$\n"
       "The save folder holds no CareerXX.sve. Nothing was changed.$\n"},
      {std::string(addon) + "LISTOR.fil", addon_file("LISTOR.fil")},
      {std::string(addon) + "CareerXX.sve", addon_file("CareerXX.sve")},
      {std::string(addon) + "CareerXX.fil", addon_file("CareerXX.fil")},
  };
  for (const std::string& missing : campaign) {
    SCOPED_TRACE(missing);
    files_.remove(missing);
    terminal_.type_keys(" ");  // the key that returns to the system
    EXPECT_EQ(run(), exit_fatal);
    EXPECT_TRUE(interpreter_.lines.empty());
    ASSERT_TRUE(screens.contains(missing));
    EXPECT_EQ(terminal_.last_screen(), screens.at(missing) + "Hit any key to return to system$\n");
    files_.write_at(missing, 0, std::string(1, '\0'));
    player_type(9);
  }
}

// The lines of a real run and their draws, each with what it would change;
// nothing is changed.
TEST_F(CampnextRun, ADryRunGivesTheLinesOfARealRunAndChangesNothing) {
  take_away_addon();
  for (const char* folder :
       {"C:/EAW/KORVALE/HURR", "C:/EAW/KORVALE/HURR/3", "C:/EAW/KORVALE/109E", "C:/EAW/KORVALE/109E/1"}) {
    folders_.add_folder(folder);
  }
  for (const char* file : {"C:/EAW/PHURR.TPC", "C:/EAW/PTEST.TPC", "C:/EAW/Ptest.3DZ", "C:/EAW/EAW.exe",
                           "C:/EAW/KORVALE/HURR/3/PHURR.TPC", "C:/EAW/KORVALE/HURR/3/PHURR.3DZ",
                           "C:/EAW/KORVALE/109E/1/P109E.TPC"}) {
    folders_.add_file(file, file);
  }
  player_type(9);
  plan(0, 9, 1);   // HURR, the player's: set 3 of CareerFF
  plan(1, 16, 4);  // 109E: drawn
  plan(2, 22, 1);  // no folder
  career_template("CareerFF");
  const auto before = folders_.files_in("C:/EAW");
  EXPECT_EQ(run_dry(campnext::run), 0);
  EXPECT_EQ(folders_.files_in("C:/EAW"), before);
  EXPECT_EQ(terminal_.last_screen(), testdata("dry-run-screen.txt", terminal_.last_screen()));
  // The full listing, into a file the player names outside the folders: the
  // same draws (a clock afresh), every line with what it would change.
  clock_ = testing::FakeClock();
  folders_.add_folder("C:/OUT");
  EXPECT_EQ(run_dry(campnext::run, "C:\\OUT\\listing.txt"), 0);
  ASSERT_TRUE(folders_.file("C:/OUT/listing.txt"));
  const std::string listing = folders_.file("C:/OUT/listing.txt")->bytes;
  EXPECT_EQ(listing, testdata("dry-run-listing.txt", listing));
  EXPECT_THAT(terminal_.last_screen(),
              HasSubstr(" Every line and what it would change is in C:/OUT/listing.txt.$\n"));
  EXPECT_EQ(folders_.files_in("C:/EAW"), before);
  EXPECT_EQ(folders_.files_in("C:/OUT").size(), 1u) << "the listing left a file of its own beside it";
  // The real run, by the built-in commands over the folders in memory behind
  // the keep: the same lines, and the line the dry run said would fail fails.
  clock_ = testing::FakeClock();
  testing::MemoryInterpreter builtin(folders_);
  carrying_out_ = &builtin;
  EXPECT_EQ(run(), exit_commands_failed);
  EXPECT_EQ(builtin.lines, dry_lines_);
  EXPECT_TRUE(folders_.file("C:/EAW/P109E.TPC")) << "the real run changed the folder";
}

// The built-in commands over folders in memory: each failed line with the
// built-in's reason, the files that failed for one cause in one row.
TEST_F(CampnextRun, FailedLinesGiveTheBuiltInsReasonsWithFilesOfOneCauseCounted) {
  take_away_addon();
  for (const char* folder : {"C:/EAW/KORVALE/HURR", "C:/EAW/KORVALE/HURR/3"}) folders_.add_folder(folder);
  for (const char* file : {"C:/EAW/PTEST.TPC", "C:/EAW/KORVALE/HURR/3/PHURR.TPC",
                           "C:/EAW/KORVALE/HURR/3/PHURR.3DZ", "C:/EAW/KORVALE/HURR/3/PHURR_Nose.TPC"}) {
    folders_.add_file(file, file);
  }
  folders_.fail("replace_whole", "PHURR.TPC", "Permission denied");
  folders_.fail("replace_whole", "PHURR.3DZ", "Permission denied");
  folders_.fail("replace_whole", "PHURR_Nose.TPC", "No space left on device");
  player_type(9);
  plan(0, 9, 1);   // HURR, the player's: set 3 of CareerFF
  plan(1, 22, 1);  // 190A: no such folder
  career_template("CareerFF");
  testing::MemoryInterpreter builtin(folders_);
  carrying_out_ = &builtin;
  EXPECT_EQ(RunFixture::run(campnext::run), exit_commands_failed);
  EXPECT_EQ(terminal_.last_screen(), testdata("failed-reasons-screen.txt", terminal_.last_screen()));
}

TEST_F(CampnextRun, MissingFoldersStopBeforeAnythingIsRead) {
  struct Case {
    const char* save_folder;
    const char* addon_folder;
    const char* which;
  };
  const Case cases[] = {
      {"C:\\EAW\\NOSAVE\\", addon, "The save folder in ListOR.fil does not exist: C:\\EAW\\NOSAVE\\"},
      {save, "C:\\EAW\\NOADDON\\", "The add-on folder in ListOR.fil does not exist: C:\\EAW\\NOADDON\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.which);
    testing::write_path_block(files_, sim, c.save_folder, c.addon_folder);
    files_.reads.clear();
    terminal_.type_keys(" ");  // the key that returns to the system
    EXPECT_EQ(run(), exit_fatal);
    EXPECT_TRUE(interpreter_.lines.empty());
    for (const auto& read : files_.reads) EXPECT_EQ(read.file, "ListOR.fil");
    EXPECT_EQ(terminal_.last_screen(),
              "Path not found$\n" + std::string(c.which) + "$\nHit any key to return to system$\n");
  }
}

TEST_F(CampnextRun, AnotherProgramOnTheSimulatorFolderStopsBeforeAnythingIsRead) {
  // The folder itself is locked, as the folder work finds it.
  const std::string folder = folders_.find(sim).folder;
  ASSERT_FALSE(folder.empty());
  locks_.held_elsewhere.insert(folder);
  terminal_.type_keys(" ");  // the key that returns to the system
  EXPECT_EQ(run(), exit_fatal);
  EXPECT_EQ(locks_.requests, std::vector<std::string>{folder});
  EXPECT_TRUE(interpreter_.lines.empty());
  EXPECT_EQ(terminal_.last_screen(),
            " Another set-up or restore is running on this simulator folder: let it end, then$\n"
            " run this program again.$\n"
            "Hit any key to return to system$\n");
}

TEST_F(CampnextRun, AnUnreadableSkinPlanStopsBeforeTheErases) {
  files_.write_at(plan_file, 0, "plan");
  files_.make_unreadable(plan_file);
  terminal_.type_keys(" ");
  EXPECT_EQ(run(), exit_fatal);
  EXPECT_TRUE(interpreter_.lines.empty());
  EXPECT_EQ(terminal_.last_screen(),
            "Permission denied$\nThe skin plan C:\\EAW\\KORVALE\\RANDPLAN.fil cannot be read$\n"
            "Hit any key to return to system$\n");
}

TEST_F(CampnextRun, FoldersTooLongStopBeforeTheErases) {
  // Every skin line is 16 characters and the two folders: 16 + 2 x 55 = 126.
  const std::string folder = "C:\\EAW\\" + std::string(47, 'S') + "\\";
  testing::write_path_block(files_, folder, save, folder);
  files_.add_folder(folder);
  for (const char* name : {"LISTOR.fil", "CareerXX.sve", "CareerXX.fil", "EAW.EXE"})
    files_.write_at(folder + name, 0, "x");
  terminal_.type_keys(" ");  // the key that returns to the system
  EXPECT_EQ(run(), exit_fatal);
  EXPECT_TRUE(interpreter_.lines.empty());
  EXPECT_EQ(
      terminal_.last_screen(),
      std::string("Illegal function call$\nThe folders in ListOR.fil are too long for a command line:$\n"
                  "the longest line would be 126 characters, and the limit is 124.$\n") +
          advice_rows() + "Hit any key to return to system$\n");
}

TEST_F(CampnextRun, ASimulatorFolderThatCannotBeWrittenStopsBeforeTheErases) {
  player_type(9);
  folders_.fail("write_text", temporary_name(0, 0), "Read-only file system");
  terminal_.type_keys(" ");  // the key that returns to the system
  EXPECT_EQ(run(), exit_fatal);
  EXPECT_TRUE(interpreter_.lines.empty());
  EXPECT_EQ(terminal_.last_screen(),
            "The simulator folder cannot be written: Read-only file system.$\nNothing was changed.$\n"
            "Hit any key to return to system$\n");
}

TEST_F(CampnextRun, TheRunLogSaysTheMissionAndTheAircraftAndEveryLine) {
  folders_.add_folder("C:/EAW");
  folders_.add_folder("C:/EAW/Korvale originals");
  player_type(9);
  plan(0, 9, 1);
  pilot(1, 2, "Hans", "JG 26", 5, 1, "Caffiers", "Bf 109E");
  interpreter_.failing = {"ERASE C:\\EAW\\P*.3DZ"};
  EXPECT_EQ(run(), exit_commands_failed);
  const std::optional<testing::MemoryFile> log = folders_.file("C:/EAW/Korvale originals/runs.log");
  ASSERT_TRUE(log);
  const std::vector<LoggedRun> runs = parse_run_log(log->bytes);
  ASSERT_EQ(runs.size(), 1u) << log->bytes;
  EXPECT_EQ(runs[0].sets_up, "The campaign mission of June 2nd 1940, flown in a Bf 109E");
  EXPECT_EQ(runs[0].lines, static_cast<int>(interpreter_.lines.size()));
  EXPECT_EQ(runs[0].lines_failed, 1);
  EXPECT_EQ(runs[0].end, "finished, 1 line failed");
}

}  // namespace
}  // namespace korvale::campnext
