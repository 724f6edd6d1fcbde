#include "run.h"

#include <gtest/gtest.h>

#include "fake_clock.h"
#include "fake_terminal.h"
#include "fatal.h"
#include "fixture.h"
#include "recording_interpreter.h"
#include "scratch_folder.h"
#include "wine_drive.h"

namespace korvale::campnext {
namespace {

namespace fs = std::filesystem;
using testing::joined;
using testing::write_at;

// The simulator on Wine's drive C: of a scratch prefix; campnext runs from
// the add-on folder, whose "ListOR.fil" is also its "LISTOR.fil".
class CampnextRun : public ::testing::Test {
 protected:
  CampnextRun() {
    fs::create_directories(sim() / "SAVE");
    fs::create_directories(addon());
    testing::write_path_block(addon(), "C:\\EAW\\", "C:\\EAW\\SAVE\\", "C:\\EAW\\KORVALE\\");
  }

  fs::path sim() const { return root_.path() / "c" / "EAW"; }
  fs::path addon() const { return sim() / "KORVALE"; }

  void career_template(std::string_view name) { write_at(addon() / "ListOR.fil", 16, name); }
  void player_type(int code) {
    write_at(sim() / "SAVE" / "CareerXX.sve", 149046, std::string(1, static_cast<char>(code)));
  }
  void plan(int k, int type_code, int set_count) {
    write_at(addon() / "RANDPLAN.fil", static_cast<std::size_t>(16 * k),
             std::string{static_cast<char>(type_code), '\0', static_cast<char>(set_count)});
  }
  void pilot(int side, int rank, std::string_view name, std::string_view squadron, int month, int day,
             std::string_view location, std::string_view aircraft) {
    write_at(addon() / "CareerXX.sve", 5, std::string(name) + '\0');
    write_at(addon() / "CareerXX.sve", 150599, std::string(1, static_cast<char>(rank)));
    const fs::path file = addon() / "CareerXX.fil";
    write_at(file, 0, std::string(1, static_cast<char>(side)));
    write_at(file, 33, std::string(squadron) + '\0');
    write_at(file, 96, "\x02");  // entry 2, at offset 192
    write_at(file, 192 + 3, std::string{static_cast<char>(month), static_cast<char>(day)});
    write_at(file, 192 + 16, std::string(location) + '\0');
    write_at(file, 192 + 48, std::string(aircraft) + '\0');
  }

  int run() {
    testing::CurrentFolder current(addon());
    return run_guarded(screen_, [&] { return campnext::run(screen_, interpreter_, clock_); });
  }

  std::string testdata(const std::string& name, const std::string& actual) {
    return testing::fixture(KORVALE_TESTDATA, name, actual);
  }

  testing::ScratchFolder root_;
  testing::WineDrive drive_{root_.path() / "wine", root_.path() / "c"};
  testing::FakeTerminal terminal_;
  Screen screen_{terminal_};
  testing::RecordingInterpreter interpreter_;
  testing::FakeClock clock_;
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
  fs::remove(addon() / "ListOR.fil");
  testing::write_path_block(addon(), "C:\\EAW\\", "C:\\EAW\\SAVE\\", "C:\\EAW\\KORVALE\\");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(interpreter_.lines, (std::vector<std::string>{"ERASE C:\\EAW\\P*.TPC", "ERASE C:\\EAW\\P*.3DZ"}));
  const std::string report =
      "{3} RANK & NAME : {7} $\n$\n{3} SQUADRON :    {7} equipped with $\n$\n"
      "{4}      Current location : $\n      Current date :     {7}0$\n";
  EXPECT_NE(terminal_.last_screen().find(report), std::string::npos) << terminal_.last_screen();
  for (const char* name : {"CareerXX.sve", "CareerXX.fil", "RANDPLAN.fil"})
    EXPECT_FALSE(fs::exists(addon() / name)) << name;
  EXPECT_TRUE(fs::is_empty(sim() / "SAVE"));
}

TEST_F(CampnextRun, FailedCopiesAreShownBeforeTheSignOff) {
  player_type(9);
  plan(0, 9, 1);
  plan(1, 22, 1);
  career_template("CareerFF");
  interpreter_.failing = {"COPY C:\\EAW\\KORVALE\\HURR\\3\\*.*  C:\\EAW", "ERASE C:\\EAW\\P*.TPC"};
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(terminal_.last_screen(), testdata("failed-copies-screen.txt", terminal_.last_screen()));
}

TEST_F(CampnextRun, MissingSaveFolderStopsBeforeAnythingIsErased) {
  testing::write_path_block(addon(), "C:\\EAW\\", "C:\\EAW\\NOSAVE\\", "C:\\EAW\\KORVALE\\");
  terminal_.type_keys(" ");  // the key that returns to the system
  EXPECT_EQ(run(), exit_fatal);
  EXPECT_TRUE(interpreter_.lines.empty());
  EXPECT_EQ(terminal_.last_screen(), "Path not found$\nHit any key to return to system$\n");
}

TEST_F(CampnextRun, MissingAddonFolderStopsAtTheSkinPlanAfterTheErases) {
  testing::write_path_block(addon(), "C:\\EAW\\", "C:\\EAW\\SAVE\\", "C:\\EAW\\NOADDON\\");
  terminal_.type_keys(" ");  // the key that returns to the system
  EXPECT_EQ(run(), exit_fatal);
  EXPECT_EQ(interpreter_.lines, (std::vector<std::string>{"ERASE C:\\EAW\\P*.TPC", "ERASE C:\\EAW\\P*.3DZ"}));
  EXPECT_EQ(terminal_.last_screen(), "Path not found$\nHit any key to return to system$\n");
}

TEST_F(CampnextRun, FoldersTooLongStopBeforeTheErases) {
  // Every skin line is 16 characters and the two folders: 16 + 2 x 55 = 126.
  const std::string sim = "C:\\EAW\\" + std::string(47, 'S') + "\\";
  testing::write_path_block(addon(), sim, "C:\\EAW\\SAVE\\", sim);
  terminal_.type_keys(" ");  // the key that returns to the system
  EXPECT_EQ(run(), exit_fatal);
  EXPECT_TRUE(interpreter_.lines.empty());
  EXPECT_EQ(terminal_.last_screen(),
            "Illegal function call$\nThe folders in ListOR.fil are too long for a command line$\n"
            "Hit any key to return to system$\n");
}

}  // namespace
}  // namespace korvale::campnext
