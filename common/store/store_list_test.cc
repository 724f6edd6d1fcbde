/*
 * Drives the store through damaged, foreign and old lists, and through commits that fail, on
 * folders held in memory. The first two groups lay out a store, take a snapshot of the folders,
 * run the keep and restore through KeepingInterpreter and Store, and compare the folders
 * afterwards. The version 1.0 test rewrites a list in the old form and lets further runs go on
 * from it. Only the commit tests use StoreList directly, arming at most one failing step and
 * comparing the list held with the one on disk.
 */
#include "store/store_list.h"

#include <gtest/gtest.h>

#include "records/digest_cache.h"
#include "store/store_test_world.h"

namespace korvale {
namespace {

/// A list as the programs write it, then changed by `change`.
std::string changed_list(const std::function<std::string(std::string)>& change) {
  const std::vector<ManifestEntry> entries{{ManifestEntry::Kind::kept, "FRNTLINE.DAT"},
                                           {ManifestEntry::Kind::brought, "PSP09.TPC"}};
  return change(manifest_text(entries));
}

struct DamagedList {
  const char* what;
  std::string text;
  const char* damage;
  /// The files of the folder the readable lines still name as the add-on's.
  std::vector<std::string> untold = {};
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const DamagedList& list, std::ostream* out) { *out << list.what; }

const DamagedList damaged_lists[] = {
    {"empty", "", "line 1 is missing: the list is cut short"},
    {"cut before its last line",
     changed_list([](std::string text) { return text.substr(0, text.rfind("end ")); }),
     "line 10 is missing: the list is cut short", {"PSP09.TPC"}},
    {"cut in its last line", changed_list([](std::string text) { return text.substr(0, text.size() - 3); }),
     "line 10 is cut short", {"PSP09.TPC"}},
    {"a name added by hand",
     changed_list([](std::string text) { return text.insert(text.rfind("end "), "kept - EAW.exe\n"); }),
     "line 11 does not match the lines before it", {"PSP09.TPC"}},
    {"a name that leaves the folder", "kept - ..\\EAW.exe\nend 1 00000000\n",
     "line 1 holds a name with a folder separator"},
    {"a name twice", "kept - A.dat\nbrought A.dat\nend 2 00000000\n", "line 2 names a file named before"},
    {"a word it does not know", "# heading\nkept - FRNTLINE.DAT\nkept\n",
     "line 3 is neither a kept nor a brought name"},
};

class DamagedListTest : public KeepTest, public ::testing::WithParamInterface<DamagedList> {
 protected:
  // The layout is the same for each case but for the list's text. FRNTLINE.DAT is the one file the
  // store holds, which is why restore is expected to put back exactly one file even when the list
  // is empty. The snapshots come last, when the layout is complete.
  DamagedListTest() {
    folders.add_folder(store_path);
    folders.add_folder(kept_path);
    folders.add_file(kept_path + "/FRNTLINE.DAT", "the simulator's own front line");
    folders.add_file(store_path + "/manifest.txt", GetParam().text);
    folders.add_file("sim/PSP09.TPC", "the add-on's PSP09.TPC");
    store_before = folders.files_in(store_path);
    kept_before = folders.files_in(kept_path);
  }
  Files store_before;
  Files kept_before;
};

TEST_P(DamagedListTest, StopsTheKeepBeforeAnythingChanges) {
  const Files sim_before = folders.files_in("sim");
  MemoryInterpreter interpreter(folders);
  KeepingInterpreter keeping(interpreter, folders, folders);
  // The erase must not reach the inner interpreter: the list is loaded first, and the fatal error
  // ends the command there. The expected reason is the list's path, the damage, a full stop and
  // then the advice.
  EXPECT_TRUE(throws_fatal([&] { keeping.execute(erase_command("sim\\*.flt")); },
                           "The simulator's own files could not be kept",
                           "Korvale originals\\manifest.txt: " + std::string(GetParam().damage) + ".\n" +
                               damaged_list_way_out));
  EXPECT_EQ(interpreter.lines, std::vector<std::string>{});
  EXPECT_EQ(folders.files_in("sim"), sim_before);
  EXPECT_EQ(folders.files_in(store_path), store_before);
  EXPECT_EQ(folders.files_in(kept_path), kept_before);
}

// restore puts back what the store holds and erases nothing: it cannot tell
// what the add-on brought.
TEST_P(DamagedListTest, RestorePutsBackWhatTheStoreHoldsAndErasesNothing) {
  Store store(folders, folders, "sim");
  const Store::Plan plan = store.plan();
  EXPECT_EQ(plan.damage, GetParam().damage);
  EXPECT_TRUE(plan.holds_anything);
  // Held files are counted from the kept folder, not from the list, so the count is 1 for each
  // case. A brought name the list can still tell goes to `untold` and leaves the erase count at 0.
  EXPECT_EQ(plan.put_back, 1);
  EXPECT_EQ(plan.erase, 0);
  EXPECT_EQ(plan.untold, GetParam().untold);
  const Store::Outcome outcome = store.restore();
  EXPECT_EQ(outcome.failures, (std::vector<std::pair<std::string, std::string>>{}));
  EXPECT_EQ(outcome.put_back, 1);
  EXPECT_EQ(outcome.erased, 0);
  EXPECT_EQ(folders.file("sim/FRNTLINE.DAT"), kept_before.at("FRNTLINE.DAT"));
  EXPECT_TRUE(folders.file("sim/PSP09.TPC")) << "a file the list may name as brought is gone";
  EXPECT_EQ(folders.file(store_path + "/manifest.txt"), store_before.at("manifest.txt"))
      << "the list changed";
}

// The way out: the damaged store renamed aside whole, after which the keep
// runs again on a store of its own; a second set-aside takes the next name.
TEST_P(DamagedListTest, SetAsideTheStoreGoesWholeAndTheKeepRunsAgain) {
  std::string name;
  ASSERT_TRUE(Store(folders, folders, "sim").set_aside_damaged(name).ok());
  EXPECT_EQ(name, "Korvale originals (damaged)");
  EXPECT_FALSE(folders.has_folder(store_path));
  EXPECT_EQ(folders.files_in("sim/" + name), store_before);
  EXPECT_EQ(folders.files_in("sim/" + name + "/files"), kept_before);
  MemoryInterpreter interpreter(folders);
  KeepingInterpreter keeping(interpreter, folders, folders);
  // The store folder is gone from its place, so load() finds it missing and the keep starts a new
  // one.
  EXPECT_EQ(keeping.execute(copy_command("add\\Common\\TargDunk.dat", "sim\\TargDunk.dat")), 0);
  EXPECT_TRUE(folders.file(store_path + "/manifest.txt"));
  // Damages the new store's list in turn. The first free name now has number 2, because the plain
  // name is taken by the store moved before.
  folders.add_file(store_path + "/manifest.txt", GetParam().text);
  ASSERT_TRUE(Store(folders, folders, "sim").set_aside_damaged(name).ok());
  EXPECT_EQ(name, "Korvale originals (damaged 2)");
  EXPECT_EQ(folders.files_in("sim/Korvale originals (damaged)"), store_before);
}

INSTANTIATE_TEST_SUITE_P(Lists, DamagedListTest, ::testing::ValuesIn(damaged_lists));

struct RefusedStore {
  const char* what;
  std::function<void(MemoryFolders&)> lay_out;
  const char* cause;
};

void PrintTo(const RefusedStore& store, std::ostream* out) { *out << store.what; }

class RefusedStoreTest : public KeepTest, public ::testing::WithParamInterface<RefusedStore> {};

// A "Korvale originals" that the programs did not make is neither used nor
// changed, by the keep or by restore.
TEST_P(RefusedStoreTest, IsAFatalErrorThatNamesItAndChangesNothing) {
  GetParam().lay_out(folders);
  // Taken after lay_out(), so the comparisons at the end cover what the keep, plan() and restore()
  // did, but not the layout.
  const Files sim_before = folders.files_in("sim");
  const Files store_before = folders.files_in(store_path);
  const Files kept_before = folders.files_in(kept_path);
  MemoryInterpreter interpreter(folders);
  KeepingInterpreter keeping(interpreter, folders, folders);
  EXPECT_TRUE(throws_fatal([&] { keeping.execute(erase_command("sim\\*.flt")); },
                           "The simulator's own files could not be kept", GetParam().cause));
  EXPECT_EQ(interpreter.lines, std::vector<std::string>{});
  Store store(folders, folders, "sim");
  EXPECT_TRUE(throws_fatal([&] { store.plan(); }, "The store of the simulator's own files cannot be used",
                           GetParam().cause));
  EXPECT_TRUE(throws_fatal([&] { store.restore(); }, "The store of the simulator's own files cannot be used",
                           GetParam().cause));
  EXPECT_EQ(folders.files_in("sim"), sim_before);
  EXPECT_EQ(folders.files_in(store_path), store_before);
  EXPECT_EQ(folders.files_in(kept_path), kept_before);
  EXPECT_EQ(folders.log, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Stores, RefusedStoreTest,
    ::testing::Values(
        RefusedStore{"a link",
                     [](MemoryFolders& folders) {
                       // The list behind the link is a valid one: the kind of the entry decides,
                       // before the list is read.
                       folders.add_link(store_path, true);
                       folders.add_file(store_path + "/manifest.txt", manifest_text({}));
                     },
                     "Korvale originals is not a folder (a link?): it is left alone"},
        RefusedStore{"a file",
                     [](MemoryFolders& folders) { folders.add_file(store_path, "a player's file"); },
                     "Korvale originals is not a folder (a link?): it is left alone"},
        RefusedStore{"a link as its kept folder",
                     [](MemoryFolders& folders) {
                       folders.add_folder(store_path);
                       folders.add_file(store_path + "/manifest.txt", manifest_text({}));
                       folders.add_link(kept_path, true);
                     },
                     "Korvale originals\\files is not a folder (a link?): it is left alone"},
        RefusedStore{"a link as its list",
                     [](MemoryFolders& folders) {
                       folders.add_folder(store_path);
                       // The link carries the text of a valid list, and is refused all the same
                       // because its kind is not a file.
                       folders.add_link(store_path + "/manifest.txt", false, manifest_text({}));
                     },
                     "Korvale originals\\manifest.txt is not a file (a link?): it is left alone"},
        RefusedStore{"a player's folder of that name",
                     [](MemoryFolders& folders) {
                       folders.add_folder(store_path);
                       folders.add_folder(kept_path);
                       // is_store_file() does not accept this name, which is enough to refuse a
                       // folder without a list. The kept folder's FRNTLINE.DAT does not come into
                       // it: usable() refuses before load_without_list() is reached.
                       folders.add_file(store_path + "/letters.txt", "a player's file");
                       folders.add_file(kept_path + "/FRNTLINE.DAT", "a player's front line");
                     },
                     "Korvale originals holds no list of kept files: it is left alone"}));

// A store that version 1.0 left: its list has no last line and notes no
// versions. Later runs and a restore still bring back the start: what stands
// under a name it knew is taken for the add-on's, not kept as a change made
// between runs.
TEST_F(RestoreTest, AStoreOfVersionOneGoesOnAndIsRestored) {
  run_all(folders, {set_up("03", 1, false)});
  std::string old_list =
      "# Korvale originals: the simulator's own files as they were before the\n"
      "# add-on's set-ups first replaced or erased them. \"kept NAME\": the file\n"
      "# is kept in the folder \"files\" beside this list. \"brought NAME\": the\n"
      "# simulator folder did not hold it, the add-on brought it. Run restore\n"
      "# from the add-on folder to put them back.\n";
  // Each entry becomes the word and the name alone. Digests, stamps and the end line are dropped,
  // so loading has to go through note_what_version_one_left() and upgrade_kept_files().
  for (const ManifestEntry& entry : list_of(folders)) {
    old_list += (entry.kind == ManifestEntry::Kind::kept ? "kept " : "brought ") + entry.name + "\n";
  }
  folders.add_file(store_path + "/manifest.txt", old_list);
  run_all(folders, several_runs);
  EXPECT_EQ(restore(folders).failures, (std::vector<std::pair<std::string, std::string>>{}));
  expect_start_state(folders, "after restore");
}

// The list as a run holds it is the list on disk: a commit that is not
// renamed into place changes neither, and the index answers for the names
// of the list in any letter case.
struct ListCommit {
  const char* what;
  /// The step that fails, or none.
  const char* operation;
  // What the failing operation is called on: commit() writes "manifest.new", flushes the simulator
  // folder and renames onto "manifest.txt".
  const char* name;
  bool renamed;
};

void PrintTo(const ListCommit& commit, std::ostream* out) { *out << commit.what; }

class ListCommitTest : public KeepTest, public ::testing::WithParamInterface<ListCommit> {};

TEST_P(ListCommitTest, TheListHeldIsTheListOnDisk) {
  const Digest kept = digest_of("simulator's own FRNTLINE.DAT");
  const Digest wrote = digest_of("add-on's Common/Targets.dat");
  folders.add_folder(store_path);
  folders.add_folder(kept_path);
  folders.add_file(kept_path + "/FRNTLINE.DAT", "simulator's own FRNTLINE.DAT");
  folders.add_file(
      store_path + "/manifest.txt",
      manifest_text(std::vector<ManifestEntry>{{ManifestEntry::Kind::kept, "FRNTLINE.DAT", kept}},
                    std::vector<ManifestStamp>{{"Targets.dat", {10, 20}, wrote}}));
  StoreList list(folders, folders, "sim");
  DigestCache digests(folders, store_path);
  ASSERT_TRUE(list.load(digests).ok());
  const std::vector<ManifestEntry> before = list.entries();
  // An empty operation arms nothing. The failure is armed only after load(), so that it hits the
  // commit and not the reading.
  if (*GetParam().operation) folders.fail(GetParam().operation, GetParam().name, "No space left on device");

  const Digest skin = digest_of("add-on's SP09/1/PSP09.TPC");
  std::vector<ManifestEntry> entries = before;
  entries.push_back({ManifestEntry::Kind::kept, "MainB.pic", digest_of("simulator's own MainB.pic")});
  entries.push_back({ManifestEntry::Kind::brought, "PSP09.TPC"});
  std::vector<ManifestStamp> stamps = list.stamps();
  stamps.push_back({"PSP09.TPC", {30, 40}, skin});
  const std::vector<ManifestEntry> committed = entries;
  EXPECT_EQ(list.commit(std::move(entries), std::move(stamps)).renamed, GetParam().renamed);

  // After a failure the held list must be the one loaded; the next check reads the disk and
  // expects the same list there.
  EXPECT_EQ(list.entries(), GetParam().renamed ? committed : before);
  EXPECT_EQ(list_of(folders), list.entries());
  // Names are asked in another letter case than they were committed in. The three answers turn to
  // yes only with the rename.
  EXPECT_EQ(list.knows(folders.key("psp09.tpc")), GetParam().renamed);
  EXPECT_EQ(list.noted(folders.key("PSP09.tpc"), skin), GetParam().renamed);
  EXPECT_EQ(list.kept_with(folders.key("MAINB.PIC"), digest_of("simulator's own MainB.pic")),
            GetParam().renamed);
  // These hold in each case, as the commit only adds to the loaded list. The swapped digests must
  // give no: a right key alone is not enough.
  EXPECT_TRUE(list.knows(folders.key("frntline.dat")));
  EXPECT_TRUE(list.kept_with(folders.key("frntline.dat"), kept));
  EXPECT_FALSE(list.kept_with(folders.key("frntline.dat"), wrote));
  EXPECT_TRUE(list.noted(folders.key("TARGETS.DAT"), wrote));
  EXPECT_FALSE(list.noted(folders.key("TARGETS.DAT"), kept));
  EXPECT_EQ(folders.files_in(store_path).count("manifest.new"), 0u);
}

// The first two failures end in commit()'s status branch, the last in its check of `renamed`.
INSTANTIATE_TEST_SUITE_P(Commits, ListCommitTest,
                         ::testing::Values(ListCommit{"renamed into place", "", "", true},
                                           ListCommit{"not written", "write_text", "manifest.new", false},
                                           ListCommit{"not flushed", "flush", "sim", false},
                                           ListCommit{"not renamed", "replace", "manifest.txt", false}));

}  // namespace
}  // namespace korvale
