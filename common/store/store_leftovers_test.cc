#include "store/store_test_world.h"

#include <gtest/gtest.h>

namespace korvale {
namespace {

// Removed: what only the programs make (the new list, a temporary file in
// the kept folder, an unnamed kept copy that is the same as the simulator's
// file). Left alone and named: anything else, in the store or named like a
// temporary file in the simulator folder.
TEST_F(RestoreTest, LeftoversOfKilledRunsGoAndNothingElse) {
  run_all(folders, {set_up("03", 1, false)});
  folders.add_file("sim/.korvale-4242-7.tmp", "half a copy, or a player's file");
  folders.add_file("sim/.korvale-old.tmp", "not a name of ours");
  folders.add_file(store_path + "/manifest.new", "half a list");
  folders.add_file(store_path + "/put-back.tmp", "a put back of a killed restore");
  folders.add_file(store_path + "/letters.txt", "a player's file");
  folders.add_file(kept_path + "/.korvale-1-9.tmp", "half a keep of a killed run");
  folders.add_file(kept_path + "/EAW.exe", "simulator's own EAW.exe", 1014);
  folders.add_file(kept_path + "/Mine.dat", "a player's file in the kept folder");
  for (const char* name : {".korvale-4242-7.tmp", ".korvale-old.tmp"}) {
    start.emplace(name, *folders.file("sim/" + std::string(name)));
  }
  Store store(folders, folders, "sim");
  const Store::Plan plan = store.plan();
  EXPECT_EQ(plan.left_alone,
            (std::vector<std::string>{".korvale-4242-7.tmp", "Korvale originals\\letters.txt",
                                      "Korvale originals\\files\\Mine.dat"}));
  EXPECT_EQ(store.restore().failures, (std::vector<std::pair<std::string, std::string>>{}));
  EXPECT_EQ(folders.files_in("sim"), start);
  EXPECT_EQ(folders.files_in(store_path), (Files{{"letters.txt", MemoryFile{"a player's file"}}}));
  EXPECT_EQ(folders.files_in(kept_path),
            (Files{{"Mine.dat", MemoryFile{"a player's file in the kept folder"}}}));
}

// What a run holding the lock clears before its first line: the temporary
// files only, wherever a killed run made them in the store; the digests, a
// player's file named like a temporary copy in the simulator folder and an
// unnamed kept copy stay (restore tells those).
TEST_F(RestoreTest, ARunClearsTheTemporaryFilesOfKilledRunsAndNothingElse) {
  run_all(folders, {set_up("03", 1, false)});
  const std::string copying = store_path + "/copying";
  ASSERT_TRUE(folders.has_folder(copying)) << "the keep makes the folder of temporary copies";
  folders.add_file(copying + "/.korvale-4242-7.tmp", "half a copy of a killed line");
  folders.add_file(copying + "/PP38H.TPC", "whatever stands there is the programs'");
  folders.add_file("sim/.korvale-4242-8.tmp", "a player's file, or an earlier version's copy");
  folders.add_file(store_path + "/manifest.new", "half a list");
  folders.add_file(store_path + "/digests.new", "half a cache");
  folders.add_file(store_path + "/digests.txt", "the cache");
  folders.add_file(store_path + "/letters.txt", "a player's file");
  folders.add_file(kept_path + "/.korvale-1-9.tmp", "half a keep of a killed run");
  folders.add_file(kept_path + "/EAW.exe", "simulator's own EAW.exe", 1014);
  const Files in_sim = folders.files_in("sim");
  const Files list = {{"manifest.txt", *folders.file(store_path + "/manifest.txt")},
                      {"digests.txt", MemoryFile{"the cache"}},
                      {"letters.txt", MemoryFile{"a player's file"}}};
  Files kept = folders.files_in(kept_path);
  kept.erase(".korvale-1-9.tmp");

  Store(folders, folders, "sim").clear_leftovers();
  EXPECT_EQ(folders.files_in(copying), Files{});
  EXPECT_EQ(folders.files_in("sim"), in_sim);
  EXPECT_EQ(folders.files_in(store_path), list);
  EXPECT_EQ(folders.files_in(kept_path), kept);
}

TEST_F(RestoreTest, NoTemporaryFileIsClearedInAStoreThatIsNotTheProgramsOwn) {
  // A folder of that name without the programs' list or log.
  folders.add_folder(store_path);
  folders.add_folder(store_path + "/copying");
  folders.add_file(store_path + "/copying/.korvale-1-1.tmp", "a player's");
  folders.add_file(store_path + "/manifest.new", "a player's");
  Store(folders, folders, "sim").clear_leftovers();
  EXPECT_EQ(folders.files_in(store_path + "/copying").size(), 1u);
  EXPECT_EQ(folders.files_in(store_path).size(), 1u);
}

TEST_F(RestoreTest, AStoreWithoutAListHoldsNothingAndIsTidiedAway) {
  // What a first keep killed before its list leaves.
  folders.add_folder(store_path);
  folders.add_folder(kept_path);
  folders.add_file(kept_path + "/FRNTLINE.DAT", "simulator's own FRNTLINE.DAT", 1001);
  folders.add_file(kept_path + "/.korvale-1-1.tmp", "half a keep");
  folders.add_file(store_path + "/manifest.new", "half a list");
  Store store(folders, folders, "sim");
  const Store::Plan plan = store.plan();
  EXPECT_FALSE(plan.holds_anything);
  EXPECT_EQ(plan.damage, "");
  store.tidy();
  EXPECT_EQ(folders.files_in("sim"), start);
  EXPECT_FALSE(folders.has_folder(store_path));
}

}  // namespace
}  // namespace korvale
