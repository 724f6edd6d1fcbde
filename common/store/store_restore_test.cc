/*
 * Runs the add-on's lines on folders in memory, restores them, and compares the simulator folder
 * with its state before the runs. Around that plain round trip the tests make single operations
 * fail, take the list or a kept copy away, and stop the work at each step by a kill or a power
 * cut. Most comparisons take whole files by name, so a wrong spelling fails as surely as wrong
 * bytes. Where a first restore fails or is stopped, a second one on the same folders has to finish
 * the work.
 */
#include "store/store_test_world.h"

#include <gtest/gtest.h>

namespace korvale {
namespace {

// The expected numbers come from the folders and not from the list: each name in sim that `start`
// lacks has to be erased, and each file in the kept folder put back. They are counted before the
// restore, which empties both.
TEST_F(RestoreTest, BringsBackTheStartAndTheStoreGoes) {
  run_all(folders, several_runs);
  const Files now = folders.files_in("sim");
  int brought_present = 0;
  for (const auto& [name, file] : now) brought_present += start.count(name) == 0 ? 1 : 0;
  const int kept = static_cast<int>(folders.files_in(kept_path).size());

  Store store(folders, folders, "sim");
  const Store::Plan plan = store.plan();
  EXPECT_TRUE(plan.holds_anything);
  EXPECT_EQ(plan.put_back, kept);
  EXPECT_EQ(plan.erase, brought_present);
  const Store::Outcome outcome = store.restore();
  EXPECT_EQ(outcome.failures, (std::vector<std::pair<std::string, std::string>>{}));
  EXPECT_EQ(outcome.put_back, kept);
  EXPECT_EQ(outcome.erased, brought_present);
  expect_start_state(folders, "after restore");
}

// One operation made to fail on one name. `name` is spelled as the outcome reports it, while
// `staying` holds keys, so FRNTLINE.DAT stands there as frntline.dat.
struct FailedName {
  const char* operation;
  const char* name;
  /// Names whose lines stay in the list (letter case ignored).
  std::set<std::string> staying;
};

// GoogleTest finds this by the type of its argument and shows the text for a failing case, instead
// of the bytes of the struct.
void PrintTo(const FailedName& step, std::ostream* out) { *out << step.operation << " of " << step.name; }

// RestoreTest brings the folders and the start state, WithParamInterface only adds GetParam().
class FailedRestoreTest : public RestoreTest, public ::testing::WithParamInterface<FailedName> {};

// One failing name must not hold up the others: they come back and leave the list, while the
// failed key keeps its line and its original. That line is what lets the second restore find the
// name again once the operation works.
TEST_P(FailedRestoreTest, KeepsTheFailedNameAndASecondRestoreFinishes) {
  run_all(folders, several_runs);
  const Files kept_before = folders.files_in(kept_path);
  folders.fail(GetParam().operation, GetParam().name, "Operation not permitted");
  const Store::Outcome outcome = restore(folders);
  EXPECT_EQ(outcome.failures,
            (std::vector<std::pair<std::string, std::string>>{{GetParam().name, "Operation not permitted"}}));
  EXPECT_EQ(folded_names(list_of(folders)), GetParam().staying);
  // Every other name is back as it was, and only the failed names' kept files stay.
  for (const auto& [name, file] : start) {
    // The new MemoryFolders serves only to fold the name into the form of the keys in `staying`.
    if (GetParam().staying.count(MemoryFolders().key(name)) != 0) continue;
    EXPECT_EQ(folders.file("sim/" + name), file) << name;
    EXPECT_FALSE(folders.file(kept_path + "/" + name)) << name;
  }
  // The failed names' originals are each in the store, or back already.
  for (const auto& [name, file] : kept_before) {
    if (GetParam().staying.count(MemoryFolders().key(name)) != 0) {
      EXPECT_TRUE(folders.file(kept_path + "/" + name) == file || folders.file("sim/" + name) == file) << name;
    }
  }
  folders.stop_failing();
  EXPECT_EQ(restore(folders).failures, (std::vector<std::pair<std::string, std::string>>{}));
  expect_start_state(folders, "after the second restore");
}

// Both operations that can fail on a name are covered. When the erase fails, the put back skips
// every kept name of the same key, so an original kept under that key stays in the store.
INSTANTIATE_TEST_SUITE_P(Names, FailedRestoreTest,
                         ::testing::Values(FailedName{"put_back", "FRNTLINE.DAT", {"frntline.dat"}},
                                           FailedName{"put_back", "mainb.PIC", {"mainb.pic"}},
                                           FailedName{"erase", "PSP09.TPC", {"psp09.tpc"}},
                                           FailedName{"erase", "Main2.pic", {"main2.pic"}}));

// A restore that has a name left to list, and cannot write the list: every
// original is in the store or back in the folder, and the next restore knows
// which by their bytes.
TEST_F(RestoreTest, AListThatCannotBeRewrittenLosesNoOriginal) {
  run_all(folders, several_runs);
  const Files kept = folders.files_in(kept_path);
  const std::vector<ManifestEntry> list = list_of(folders);
  // This failure leaves a name to list, so forget() has to write a shorter list and meets the
  // second failure. Without it no name would remain, and the list would go with the store without
  // being rewritten.
  folders.fail("erase", "PSP09.TPC", "Operation not permitted");
  folders.fail("replace", "manifest.txt", "Input/output error");
  const Store::Outcome outcome = restore(folders);
  // In the order they happen: the name during the erase, the list at the very end.
  EXPECT_EQ(outcome.failures, (std::vector<std::pair<std::string, std::string>>{
                                  {"PSP09.TPC", "Operation not permitted"},
                                  {"Korvale originals\\manifest.txt", "Input/output error"}}));
  EXPECT_EQ(list_of(folders), list);
  for (const auto& [name, file] : kept) {
    EXPECT_TRUE(folders.file(kept_path + "/" + name) == file || folders.file("sim/" + name) == file) << name;
  }
  folders.stop_failing();
  // A new Store reads the old list again, which still names files that are back. Their bytes make
  // them originals, so sort_group passes over them before it looks for a kept copy that may be
  // gone.
  const Store::Plan plan = Store(folders, folders, "sim").plan();
  EXPECT_EQ(plan.lost, std::vector<std::string>{}) << "a file back already is no lost one";
  EXPECT_EQ(restore(folders).failures, (std::vector<std::pair<std::string, std::string>>{}));
  expect_start_state(folders, "after the second restore");
}

// Kept files without a list count as damage, so restore() takes the path of restore_held().
// Nothing names Tarnames.str as the add-on's there, so it has to stay.
TEST_F(RestoreTest, AStoreWithoutAListBesideKeptFilesOnlyPutsThemBack) {
  folders.add_folder(store_path);
  folders.add_folder(kept_path);
  folders.add_file(kept_path + "/FRNTLINE.DAT", "the front line before the add-on", 999);
  folders.add_file("sim/Tarnames.str", "the add-on's names");
  Store store(folders, folders, "sim");
  const Store::Plan plan = store.plan();
  EXPECT_EQ(plan.damage, "the list is missing");
  EXPECT_EQ(plan.put_back, 1);
  EXPECT_EQ(plan.erase, 0);
  const Store::Outcome outcome = store.restore();
  EXPECT_EQ(outcome.put_back, 1);
  EXPECT_EQ(folders.file("sim/FRNTLINE.DAT"), (MemoryFile{"the front line before the add-on", 999}));
  EXPECT_TRUE(folders.file("sim/Tarnames.str"));
}

// A way to spoil one kept copy after the run, and the line the plan has to show for it.
struct LostCopy {
  const char* what;
  std::function<void(MemoryFolders&)> lose;
  const char* line;
};

void PrintTo(const LostCopy& lost, std::ostream* out) { *out << lost.what; }

class LostCopyTest : public RestoreTest, public ::testing::WithParamInterface<LostCopy> {};

// A kept file that cannot be put back is reported, and its name dropped, so
// that a second restore does not fail the same way.
TEST_P(LostCopyTest, IsReportedAndDroppedAndTheRestGoesBack) {
  run_all(folders, {set_up("03", 1, false)});
  GetParam().lose(folders);
  Store store(folders, folders, "sim");
  const Store::Plan plan = store.plan();
  const std::vector<ManifestEntry> list = list_of(folders);
  // Counted from the list, which still names the spoiled copy; hence one less is expected to go
  // back.
  const int kept = static_cast<int>(std::count_if(list.begin(), list.end(), [](const ManifestEntry& entry) {
    return entry.kind == ManifestEntry::Kind::kept;
  }));
  EXPECT_EQ(plan.lost, std::vector<std::string>{GetParam().line});
  EXPECT_EQ(plan.put_back, kept - 1);
  const Store::Outcome outcome = store.restore();
  EXPECT_EQ(outcome.failures, (std::vector<std::pair<std::string, std::string>>{}));
  EXPECT_EQ(outcome.put_back, kept - 1);
  EXPECT_EQ(outcome.erased, plan.erase);
  // With its only copy gone the file cannot return, so the expected state is the start without it.
  start.erase("MyModel.flt");
  EXPECT_EQ(folders.files_in("sim"), start);
  // The lost name is no failure and is dropped like the others, so no name remains to hold the
  // store.
  EXPECT_FALSE(folders.has_folder(store_path));
}

// One case for each wording of can_put_back: no entry at all, and an entry that is not a plain
// file.
INSTANTIATE_TEST_SUITE_P(
    Copies, LostCopyTest,
    ::testing::Values(LostCopy{"missing",
                               [](MemoryFolders& folders) {
                                 folders.erase_line_file(kept_path + "/MyModel.flt");
                               },
                               "The kept copy of MyModel.flt is missing: it cannot be put back"},
                      LostCopy{"a link",
                               [](MemoryFolders& folders) {
                                 folders.erase_line_file(kept_path + "/MyModel.flt");
                                 folders.add_link(kept_path + "/MyModel.flt", false,
                                                  "a file outside the folder");
                               },
                               "The kept copy of MyModel.flt is not a plain file: it cannot be put back"}));

// Killed at every step of the runs, or with the power cut there, and then
// restored: the start state comes back.
TEST_F(RestoreTest, ARunKilledOrCutAtAnyStepCanBeRestored) {
  // A full run on a copy tells how many steps there are to stop at; `folders` itself stays as it
  // was for the trials.
  MemoryFolders counting = folders;
  run_all(counting, several_runs);
  const int steps = counting.steps_taken();
  // Without steps the loop below would check nothing and still pass.
  ASSERT_GT(steps, 40);
  for (int step = 0; step < steps; ++step) {
    for (bool power_cut : {false, true}) {
      MemoryFolders world = folders;
      world.crash_after(step);
      EXPECT_THROW(run_all(world, several_runs), Killed);
      MemoryFolders after = power_cut ? world.power_cut() : world;
      const Store::Outcome outcome = restore(after);
      EXPECT_EQ(outcome.failures.size(), 0u);
      expect_start_state(after,
                         (power_cut ? "power cut at step " : "killed at step ") + std::to_string(step));
    }
  }
}

TEST_F(RestoreTest, ARestoreKilledOrCutAtAnyStepCanBeRestoredAgain) {
  run_all(folders, several_runs);
  MemoryFolders counting = folders;
  restore(counting);
  // The copy carries the steps of the runs with it, so they are subtracted to leave those of the
  // restore.
  const int steps = counting.steps_taken() - folders.steps_taken();
  ASSERT_GT(steps, 20);
  for (int step = 0; step < steps; ++step) {
    for (bool power_cut : {false, true}) {
      MemoryFolders world = folders;
      world.crash_after(step);
      EXPECT_THROW(restore(world), Killed);
      MemoryFolders after = power_cut ? world.power_cut() : world;
      // Only the state is checked here: depending on the step, much or little is left for this
      // restore to do.
      restore(after);
      expect_start_state(after,
                         (power_cut ? "power cut at step " : "killed at step ") + std::to_string(step));
    }
  }
}

// On a folder that ignores letter case (Windows, FAT, exFAT) a file put back
// and another spelling of its name are one file.
struct FoldedRun {
  const char* what;
  Run lines;
};

void PrintTo(const FoldedRun& run, std::ostream* out) { *out << run.what; }

// It builds its own folders in the test, so that letter case is ignored from the first file on.
class FoldedRestoreTest : public ::testing::TestWithParam<FoldedRun> {};

// psp09.tpc and Targets.dat each meet an add-on file that differs in letter case, New.dat meets
// none and has to be erased, and EAW.exe has no counterpart. The last comparison goes by name, so
// the simulator's bytes left under PSP09.TPC would fail it.
TEST_P(FoldedRestoreTest, PutsEachFileBackUnderItsOwnSpelling) {
  MemoryFolders folders;
  folders.fold_case();
  for (const char* folder : {"sim", "add", "add/SP09", "add/SP09/1"}) folders.add_folder(folder);
  folders.add_file("sim/psp09.tpc", "the simulator's psp09.tpc", 10);
  folders.add_file("sim/Targets.dat", "the simulator's targets", 11);
  folders.add_file("sim/EAW.exe", "the simulator", 12);
  folders.add_file("add/SP09/1/PSP09.TPC", "the add-on's PSP09.TPC", 20);
  folders.add_file("add/SP09/1/TARGETS.DAT", "the add-on's targets", 21);
  folders.add_file("add/SP09/1/New.dat", "a brought file", 22);
  const Files start = folders.files_in("sim");
  run_all(folders, {GetParam().lines});
  // A run that copied nothing would make the checks after the restore pass for no reason.
  ASSERT_NE(folders.files_in("sim"), start) << "the run changed nothing";
  Store store(folders, folders, "sim");
  const Store::Plan plan = store.plan();
  const Store::Outcome outcome = store.restore();
  EXPECT_EQ(outcome.failures, (std::vector<std::pair<std::string, std::string>>{}));
  EXPECT_EQ(outcome.put_back, plan.put_back);
  EXPECT_EQ(outcome.erased, plan.erase);
  EXPECT_EQ(folders.files_in("sim"), start);
  EXPECT_FALSE(folders.has_folder(store_path));
}

// The cases differ in what the add-on's copy finds: no file, since it was erased before; the
// simulator's file under another spelling; or, in the last, a name whose file was already
// replaced, so that the erase takes the add-on's version and not the original.
INSTANTIATE_TEST_SUITE_P(
    Runs, FoldedRestoreTest,
    ::testing::Values(
        FoldedRun{"erased, then brought in another spelling",
                  {erase_command("sim\\P*.TPC"), erase_command("sim\\Targets.dat"),
                   copy_command("add\\SP09\\1\\*.*", "sim")}},
        FoldedRun{"written over in another spelling", {copy_command("add\\SP09\\1\\*.*", "sim")}},
        FoldedRun{"written over, then erased and brought again",
                  {copy_command("add\\SP09\\1\\PSP09.TPC", "sim\\PSP09.TPC"), erase_command("sim\\*.tpc"),
                   copy_command("add\\SP09\\1\\*.*", "sim\\*.*")}}));

}  // namespace
}  // namespace korvale
