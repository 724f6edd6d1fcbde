#include "run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "run_fixture.h"
#include "run_log.h"

namespace korvale::campnext {
namespace {

using ::testing::HasSubstr;
using testing::joined;

// campnext runs from the add-on folder, whose "ListOR.fil" holds the path
// block; the career template comes from the add-on's "LISTOR.fil".
class CampnextRun : public testing::RunFixture {
 protected:
  const std::string list_file = std::string(addon) + "LISTOR.fil";
  const std::string plan_file = std::string(addon) + "RANDPLAN.fil";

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
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(terminal_.last_screen(), testdata("failed-commands-screen.txt", terminal_.last_screen()));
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
  terminal_.type_keys(" ");  // the key that returns to the system
  EXPECT_EQ(run(), exit_fatal);
  EXPECT_TRUE(interpreter_.lines.empty());
  EXPECT_EQ(terminal_.last_screen(),
            "Illegal function call$\nThe folders in ListOR.fil are too long for a command line$\n"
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
