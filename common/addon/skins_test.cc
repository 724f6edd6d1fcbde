/*
 * Checks the folder chosen for each type code, the set drawn from a clock reading, the text of the
 * copy commands, and the walk over a plan file that brings folders, sets and commands together.
 * The walk tests write records into in-memory files, pass a rule as a lambda, and compare the
 * lines that a recording interpreter received.
 */
#include "addon/skins.h"

#include <gtest/gtest.h>

#include <map>

#include "doubles/fake_clock.h"
#include "doubles/memory_files.h"
#include "doubles/recording_interpreter.h"

namespace korvale {
namespace {

using testing::FakeClock;

TEST(SkinFolders, CodesAndFolders) {
  EXPECT_EQ(type_folder(0), "P38H");
  EXPECT_EQ(type_folder(29), "P38H");
  EXPECT_EQ(type_folder(9), "HURR");
  EXPECT_EQ(type_folder(28), "H111");
  for (int code : {6, 7, 24, 30, 255}) EXPECT_EQ(type_folder(code), std::nullopt) << code;
}

TEST(PickRule, CountsZeroAndOneGiveSetOneAndEveryDrawReseeds) {
  FakeClock clock;
  SetPicker picker(clock);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(picker.pick_set(0), 1);
    EXPECT_EQ(picker.pick_set(1), 1);
  }
  // 50 rounds of two draws make 100 readings, so the clock is read even when a count of 0 or 1
  // leaves a single possible answer.
  EXPECT_EQ(clock.readings, 100);
}

TEST(PickRule, DrawsCoverOneToTheCountEvenlyAndCountsAbove9AreTaken9) {
  for (int count : {3, 9, 12, 255}) {
    // Each draw is seeded from the clock, so a clock that stood still would give the same set
    // every time; the 1 ns step gives each draw its own seed.
    FakeClock clock(std::chrono::hours(12), std::chrono::nanoseconds(1));  // readings 1 ns apart
    SetPicker picker(clock);
    std::map<int, int> seen;
    const int draws = 9000;
    for (int i = 0; i < draws; ++i) ++seen[picker.pick_set(count)];
    const int sets = std::min(count, max_set_count);
    ASSERT_EQ(static_cast<int>(seen.size()), sets) << "count " << count;
    EXPECT_EQ(seen.begin()->first, 1);
    EXPECT_EQ(seen.rbegin()->first, sets);
    for (const auto& [set, times] : seen) {
      // With 9000 draws, 3 sets are expected 3000 times each, give or take 600, and 9 sets 1000
      // times each, give or take 200.
      EXPECT_NEAR(times, draws / sets, draws / sets / 5) << "count " << count << " set " << set;
    }
  }
}

TEST(InstallCommands, InstallAndDefaultLines) {
  const Folders folders{"C:\\SIM\\", "C:\\SAV\\", "C:\\ADD\\"};
  // The lines are compared whole: two spaces before the target here, one in the default line, and
  // no trailing backslash on the target in either.
  EXPECT_EQ(install_command(folders, "HURR", 3).line(), "COPY C:\\ADD\\HURR\\3\\*.*  C:\\SIM");
  EXPECT_EQ(default_install_command(folders, "P38H").line(), "COPY C:\\ADD\\P38H\\1\\*.* C:\\SIM");
}

class SkinPlanWalk : public ::testing::Test {
 protected:
  SkinPlanWalk() { files_.add_folder(add()); }
  void plan(int k, int type_code, int set_count) {
    write_plan_record(files_, add() + "RANDPLAN.fil", k, type_code, set_count);
  }
  std::vector<std::string> walk(std::vector<int> codes, const SetRule& rule) {
    testing::RecordingInterpreter interpreter;
    CommandRunner runner(interpreter);
    walk_skin_plan(files_, folders(), codes, rule, runner);
    return interpreter.lines;
  }
  Folders folders() const { return {"C:\\SIM\\", "", add()}; }
  std::string add() const { return "C:\\ADD\\"; }

  testing::MemoryFiles files_;
};

TEST_F(SkinPlanWalk, RunsListedRecordsInFileOrderWithTheRulesSet) {
  plan(0, 29, 2);
  plan(1, 24, 5);  // names no folder
  plan(2, 9, 3);
  plan(3, 16, 1);  // not in the code list
  plan(4, 0, 4);
  // Record 29 is the last of the thirty, which leaves records 5 to 28 unwritten between written
  // ones.
  plan(29, 28, 9);
  std::vector<SkinPlanRecord> seen;
  const auto lines = walk({0, 9, 24, 28, 29}, [&](const SkinPlanRecord& record) -> std::optional<int> {
    seen.push_back(record);
    // An unwritten record has type code 0, which is in the code list and has a folder, so only
    // this refusal keeps it from installing.
    if (record.set_count == 0) return std::nullopt;
    return record.set_count;
  });
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "COPY " + add() + "P38H\\2\\*.*  C:\\SIM",
                       "COPY " + add() + "HURR\\3\\*.*  C:\\SIM",
                       "COPY " + add() + "P38H\\4\\*.*  C:\\SIM",
                       "COPY " + add() + "H111\\9\\*.*  C:\\SIM",
                   }));
  ASSERT_EQ(seen.size(), 30u);  // every record is read and judged, listed or not
  EXPECT_EQ(seen[2].type_code, 9);
  EXPECT_EQ(seen[2].set_count, 3);
  EXPECT_EQ(seen[5].type_code, 0);  // records past the data read as zeros
  EXPECT_EQ(seen[5].set_count, 0);
}

TEST_F(SkinPlanWalk, RecordsTheRuleSkipsInstallNothing) {
  plan(0, 9, 0);
  plan(1, 9, 2);
  const auto lines = walk({9}, [](const SkinPlanRecord& record) -> std::optional<int> {
    if (record.set_count == 0) return std::nullopt;
    return 1;
  });
  EXPECT_EQ(lines, std::vector<std::string>{"COPY " + add() + "HURR\\1\\*.*  C:\\SIM"});
}

TEST_F(SkinPlanWalk, MissingPlanGivesThirtyEmptyRecords) {
  const auto lines = walk({0}, [](const SkinPlanRecord&) -> std::optional<int> { return 1; });
  // Zero is a listed code that names P38H, and this rule accepts everything, so all thirty records
  // install set 1.
  EXPECT_EQ(lines, std::vector<std::string>(30, "COPY " + add() + "P38H\\1\\*.*  C:\\SIM"));
  // Two reads for each of the thirty records make 60.
  EXPECT_EQ(files_.positions_read(add() + "RANDPLAN.fil").size(), 60u);  // afresh for every record
}

}  // namespace
}  // namespace korvale
