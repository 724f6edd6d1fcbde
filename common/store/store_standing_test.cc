#include "store/store_test_world.h"

#include <gtest/gtest.h>

namespace korvale {
namespace {

// A file changed between runs, by a patch or the player, is the newest
// version of the simulator's own: a later run keeps it before changing it,
// and restore makes the folder as it would be without the add-on.
struct ChangeBetweenRuns {
  const char* what;
  /// The change, made after a first set-up.
  std::function<void(MemoryFolders&)> change;
  /// Whether a second set-up runs after it.
  bool second_run;
};

void PrintTo(const ChangeBetweenRuns& change, std::ostream* out) { *out << change.what; }

class ChangeBetweenRunsTest : public RestoreTest, public ::testing::WithParamInterface<ChangeBetweenRuns> {};

TEST_P(ChangeBetweenRunsTest, IsKeptAndRestoreLeavesTheFolderAsWithoutTheAddOn) {
  run_all(folders, {set_up("03", 1, false)});
  const Files before_change = folders.files_in("sim");
  GetParam().change(folders);
  // What the folder would hold without the add-on: the start with the change.
  Files expected = start;
  for (const auto& [name, file] : folders.files_in("sim")) {
    const auto was = before_change.find(name);
    if (was == before_change.end() || !(was->second == file)) expected[name] = file;
  }
  if (GetParam().second_run) run_all(folders, {set_up("13", 2, true)});
  Store store(folders, folders, "sim");
  const Store::Plan plan = store.plan();
  const Store::Outcome outcome = store.restore();
  EXPECT_EQ(outcome.failures, (std::vector<std::pair<std::string, std::string>>{}));
  EXPECT_EQ(outcome.put_back, plan.put_back);
  EXPECT_EQ(outcome.erased, plan.erase);
  EXPECT_EQ(folders.files_in("sim"), expected);
  EXPECT_FALSE(folders.has_folder(store_path));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangeBetweenRunsTest,
    ::testing::Values(
        ChangeBetweenRuns{"a patch's Targets.dat that a later copy writes over",
                          [](MemoryFolders& folders) {
                            folders.write_line_file("sim/Targets.dat", {"a patch's Targets.dat", 5000, 0644});
                          },
                          true},
        ChangeBetweenRuns{"a new MyModel.flt that a later erase takes",
                          [](MemoryFolders& folders) {
                            folders.write_line_file("sim/MyModel.flt", {"a new flight model", 5001, 0644});
                          },
                          true},
        ChangeBetweenRuns{"a new MYMODEL.FLT beside the known MyModel.flt",
                          [](MemoryFolders& folders) {
                            folders.write_line_file("sim/MYMODEL.FLT", {"another flight model", 5002, 0644});
                          },
                          true},
        ChangeBetweenRuns{"the player's own file under a brought name, written over later",
                          [](MemoryFolders& folders) {
                            folders.write_line_file("sim/PSP09.TPC", {"the player's own skin", 5003, 0644});
                          },
                          true},
        ChangeBetweenRuns{
            "the player's own file under a brought name, left by later runs",
            [](MemoryFolders& folders) {
              folders.write_line_file("sim/Tarnames.str", {"the player's own names", 5004, 0644});
            },
            false},
        ChangeBetweenRuns{
            "a file of a known name in another letter case",
            [](MemoryFolders& folders) {
              folders.write_line_file("sim/frntline.dat", {"a twin of the front line", 5005, 0644});
            },
            false},
        ChangeBetweenRuns{"a patch dated and sized as the add-on's Targets.dat",
                          [](MemoryFolders& folders) {
                            const MemoryFile add_on = *folders.file("sim/Targets.dat");
                            std::string patch(add_on.bytes.size(), 'p');
                            folders.write_line_file("sim/Targets.dat", {patch, add_on.mtime, 0644});
                          },
                          true},
        ChangeBetweenRuns{"a patch hours later than the add-on's file",
                          [](MemoryFolders& folders) {
                            const long long later = folders.file("sim/Targets.dat")->mtime + hours;
                            folders.write_line_file("sim/Targets.dat", {"a later patch's Targets.dat", later, 0644});
                          },
                          true},
        ChangeBetweenRuns{"a patch's Targets.dat that no later run touches",
                          [](MemoryFolders& folders) {
                            folders.write_line_file("sim/Targets.dat", {"a patch's Targets.dat", 5006, 0644});
                          },
                          false}));

// What the add-on wrote is told by its bytes alone: a folder copied to a new
// disk (every file a new one, its time that of the copy) or a file touched
// by the player is still the add-on's, and restore brings back the start.
struct Touched {
  const char* what;
  std::function<void(MemoryFolders&)> touch;
};

void PrintTo(const Touched& touched, std::ostream* out) { *out << touched.what; }

class TouchedTest : public RestoreTest, public ::testing::WithParamInterface<Touched> {};

TEST_P(TouchedTest, RestoreBringsBackTheStartAndLosesNoOriginal) {
  run_all(folders, {set_up("03", 1, false)});
  GetParam().touch(folders);
  run_all(folders, {set_up("13", 2, true)});
  GetParam().touch(folders);
  Store store(folders, folders, "sim");
  const Store::Plan plan = store.plan();
  EXPECT_EQ(plan.left_alone, std::vector<std::string>{});
  EXPECT_EQ(restore(folders).failures, (std::vector<std::pair<std::string, std::string>>{}));
  // The start's names and bytes; a copy gave every file the time of the copy.
  std::map<std::string, std::string> bytes_now;
  std::map<std::string, std::string> bytes_at_start;
  for (const auto& [name, file] : folders.files_in("sim")) bytes_now[name] = file.bytes;
  for (const auto& [name, file] : start) bytes_at_start[name] = file.bytes;
  EXPECT_EQ(bytes_now, bytes_at_start);
  EXPECT_FALSE(folders.has_folder(store_path)) << "the store is still there";
  EXPECT_FALSE(folders.has_folder("sim/Korvale set aside"));
}

void touch_all(MemoryFolders& folders, const std::string& folder, long long later) {
  for (const auto& [name, file] : folders.files_in(folder))
    folders.add_file(folder + "/" + name, file.bytes, file.mtime + later, file.mode);
}

INSTANTIATE_TEST_SUITE_P(
    Stamps, TouchedTest,
    ::testing::Values(Touched{"the add-on's front line touched",
                              [](MemoryFolders& folders) {
                                const MemoryFile file = *folders.file("sim/FRNTLINE.DAT");
                                folders.write_line_file("sim/FRNTLINE.DAT", {file.bytes, file.mtime + hours, 0644});
                              }},
                      Touched{"the folder and its store copied to a new disk",
                              [](MemoryFolders& folders) {
                                touch_all(folders, "sim", hours);
                                touch_all(folders, store_path, hours);
                                touch_all(folders, kept_path, hours);
                              }}),
    [](const ::testing::TestParamInfo<Touched>& param) {
      return std::string(param.param.what).find("disk") != std::string::npos ? "CopiedFolder" : "TouchedFile";
    });

// A list written or changed by hand cannot make restore erase a file the
// add-on did not write: EAW.exe named as brought, with a note of its size
// and time (the form of version 1.1) or with a digest of other bytes, stays
// where it is and is named.
TEST_F(RestoreTest, AForgedListErasesNoFileTheAddOnDidNotWrite) {
  const MemoryFile exe = *folders.file("sim/EAW.exe");
  const std::string size = std::to_string(exe.bytes.size());
  const std::string time = std::to_string(exe.mtime);
  const std::string old_heading =
      "# Korvale originals: the simulator's own files as they were before the\n"
      "# add-on's set-ups first replaced or erased them. \"kept NAME\": the file\n"
      "# is kept in the folder \"files\" beside this list. \"brought NAME\": the\n"
      "# simulator folder did not hold it, the add-on brought it. The last line\n"
      "# counts the names and checks the lines before it. Run restore from the\n"
      "# add-on folder to put them back.\n";
  const std::string old_body = old_heading + "brought EAW.exe\nwrote " + size + " " + time + " EAW.exe\n";
  const std::string lists[] = {
      old_body + "end 2 " + text_checksum(old_body) + "\n",
      manifest_text(std::vector<ManifestEntry>{{ManifestEntry::Kind::brought, "EAW.exe"}},
                    std::vector<ManifestStamp>{{"EAW.exe", {static_cast<long long>(exe.bytes.size()), exe.mtime},
                                                digest_of("other bytes")}}),
  };
  for (const std::string& list : lists) {
    folders.add_folder(store_path);
    folders.add_folder(kept_path);
    folders.add_file(store_path + "/manifest.txt", list);
    Store store(folders, folders, "sim");
    EXPECT_EQ(store.plan().left_alone, std::vector<std::string>{"EAW.exe"}) << list;
    const Store::Outcome outcome = store.restore();
    EXPECT_EQ(outcome.erased, 0) << list;
    EXPECT_EQ(folders.file("sim/EAW.exe"), exe) << list;
  }
}

// A file of the add-on's folder that is a link is copied through it: what
// lands is noted as the add-on's like any other, and restore erases it.
TEST_F(RestoreTest, AFileTheAddOnCopiesThroughALinkIsNotedAsItsOwn) {
  const MemoryFile names = *folders.file("add/Tarnames.str");
  folders.add_link("add/Tarnames.str", false, names.bytes);
  run_all(folders, {set_up("03", 1, false)});
  ASSERT_EQ(folders.file("sim/Tarnames.str")->bytes, names.bytes) << "the line copied through the link";
  EXPECT_EQ(restore(folders).failures, (std::vector<std::pair<std::string, std::string>>{}));
  expect_start_state(folders, "after restore");
}

TEST_F(RestoreTest, AVersionTheAddOnWroteGoesInAnyLetterCase) {
  run_all(folders, {set_up("03", 1, false)});
  // The add-on's own file, as a copy under another spelling left it.
  const MemoryFile skin = *folders.file("sim/PSP09.TPC");
  folders.erase_line_file("sim/PSP09.TPC");
  folders.write_line_file("sim/psp09.TPC", skin);
  restore(folders);
  expect_start_state(folders, "after restore");
}

// A file of the simulator folder is the add-on's only with the size and
// bytes of an add-on's file of its name, letter case ignored: not the same
// bytes under another name, not another file under the same name.
TEST_F(RestoreTest, TheAddOnsFilesAreToldByTheirNameAndBytes) {
  folders.add_folder("add/P51D");
  folders.add_folder("add/P51D/1");
  folders.add_file("add/P51D/1/PP51D.TPC", "the add-on's P-51D");
  folders.add_file("add/Common/Extra.dat", "the add-on's extra");
  folders.add_file("sim/pp51d.tpc", "the add-on's P-51D");
  folders.add_file("sim/Extra.dat", "the add-on's extrA");
  folders.add_file("sim/Other.dat", "the add-on's extra");
  const std::vector<std::string> add_on_folders{"add", "add/Common", "add/P51D/1"};
  Store store(folders, folders, "sim");
  store.recognise_add_on(add_on_folders);
  EXPECT_EQ(store.plan().add_on_without_store, std::vector<std::string>{"pp51d.tpc"});
  // Without the add-on's folders nothing is told.
  EXPECT_EQ(Store(folders, folders, "sim").plan().add_on_without_store, std::vector<std::string>{});
}

// The add-on's default skins and common files may be the simulator's own
// files as they came: a file met for the first time is kept, even with the
// add-on's bytes, and restore gives it back instead of erasing it.
TEST_F(RestoreTest, AFileOfTheSimulatorsWithTheAddOnsBytesIsKeptAndComesBack) {
  folders.add_file("add/Common/Extra.dat", "the same bytes");
  folders.add_file("sim/Extra.dat", "the same bytes");
  start = folders.files_in("sim");
  const std::vector<std::string> add_on_folders{"add", "add/Common"};
  MemoryInterpreter interpreter(folders);
  {
    KeepingInterpreter keeping(interpreter, folders, folders);
    keeping.recognise_add_on(add_on_folders);
    keeping.execute(copy_command("add\\Common\\*.*", "sim"));
  }
  EXPECT_TRUE(folders.file(kept_path + "/Extra.dat"));
  const std::vector<ManifestEntry> entries = list_of(folders);
  EXPECT_NE(std::find_if(entries.begin(), entries.end(),
                         [](const ManifestEntry& entry) {
                           return entry.kind == ManifestEntry::Kind::kept && entry.name == "Extra.dat";
                         }),
            entries.end());
  Store store(folders, folders, "sim");
  store.recognise_add_on(add_on_folders);
  EXPECT_EQ(store.restore().failures, (std::vector<std::pair<std::string, std::string>>{}));
  EXPECT_EQ(folders.file("sim/Extra.dat")->bytes, "the same bytes");
  expect_start_state(folders, "after restore");
}

}  // namespace
}  // namespace korvale
