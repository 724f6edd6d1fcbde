/*
 * Runs a list of ERASE and COPY commands through one dry-run interpreter over an in-memory folder
 * tree, then compares the effects recorded for each line with a table. The interpreter carries its
 * picture of the folders from one command to the next, so the order of the table's rows matters,
 * while the folders underneath have to stay as they were.
 */
#include "commands/dry_run.h"

#include <gtest/gtest.h>

#include "doubles/memory_folders.h"

namespace korvale {
namespace {

using Names = std::vector<std::string>;

// Each line sees what the lines before it would have done, and nothing is
// changed.
TEST(DryRun, EveryLineSeesTheEarlierOnesAndNothingChanges) {
  testing::MemoryFolders folders;
  for (const char* folder : {"sim", "add", "add/HURR", "add/HURR/1"}) folders.add_folder(folder);
  for (const char* file : {"sim/P1.TPC", "sim/p2.tpc", "sim/Other.dat", "add/HURR/1/P1.TPC",
                           "add/HURR/1/PHURR.TPC"}) {
    folders.add_file(file, file);
  }
  const auto before = folders.files_in("sim");
  DryRunInterpreter dry_run(folders, "%");
  struct Step {
    Command command;
    Names added, overwritten, erased;
    const char* refusal;
  };
  // Row four expects P2.TPC as added, not overwritten, because the first row already erased
  // p2.tpc.
  const Step steps[] = {
      {erase_command("sim\\P*.TPC"), {}, {}, {"P1.TPC", "p2.tpc"}, ""},
      // The erased P1.TPC comes back as added.
      {copy_command("add\\HURR\\1\\*.*", "sim"), {"P1.TPC", "PHURR.TPC"}, {}, {}, ""},
      {copy_command("add\\HURR\\1\\*.*", "sim"), {}, {"P1.TPC", "PHURR.TPC"}, {}, ""},
      {copy_command("add\\HURR\\1\\P1.TPC", "sim\\P2.TPC"), {"P2.TPC"}, {}, {}, ""},
      {erase_command("sim\\phurr.tpc"), {}, {}, {"PHURR.TPC"}, ""},
      {erase_command("sim\\*.flt"), {}, {}, {}, ""},
      {copy_command("add\\Nope.dat", "sim\\Nope.dat"), {}, {}, {}, "File not found - add\\Nope.dat"},
      {erase_command("nowhere\\*.*"), {}, {}, {}, "Path not found - nowhere\\*.*"},
  };
  // A refused line is expected to return 0 too, with its reason in the recorded refusal.
  for (const Step& step : steps) EXPECT_EQ(dry_run.execute(step.command), 0) << step.command.line();
  // Stops here on a mismatch, since the loop below indexes both lists with the same i.
  ASSERT_EQ(dry_run.lines().size(), std::size(steps));
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const DryRunLine& line = dry_run.lines()[i];
    SCOPED_TRACE(line.line);
    EXPECT_EQ(line.line, steps[i].command.line());
    EXPECT_EQ(line.added, steps[i].added);
    EXPECT_EQ(line.overwritten, steps[i].overwritten);
    EXPECT_EQ(line.erased, steps[i].erased);
    EXPECT_EQ(line.refusal, steps[i].refusal);
  }
  EXPECT_EQ(folders.files_in("sim"), before);
  EXPECT_EQ(dry_run.unsafe_characters(), "%");
}

}  // namespace
}  // namespace korvale
