#include "store.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "dos_names.h"
#include "expect_fatal.h"
#include "fatal_error.h"
#include "keep.h"
#include "manifest.h"
#include "memory_folders.h"
#include "memory_interpreter.h"

namespace korvale {
namespace {

using testing::Killed;
using testing::MemoryFile;
using testing::MemoryFolders;
using testing::MemoryInterpreter;
using testing::throws_fatal;
using Files = std::map<std::string, MemoryFile>;
using Run = std::vector<Command>;

const std::string store_path = "sim/Korvale originals";
const std::string kept_path = store_path + "/files";

// A simulator folder "sim" as a player has it (names of other letter case,
// two names that differ only in letter case, the player's own flight models,
// a read-only one and a hidden one), and an add-on "add".
void lay_out(MemoryFolders& folders) {
  for (const char* folder : {"sim", "add", "add/Common", "add/HURR", "add/HURR/1", "add/HURR/2", "add/SP09",
                             "add/SP09/1", "add/SP09/4"}) {
    folders.add_folder(folder);
  }
  long mtime = 1000;
  for (const char* name :
       {"FRNTLINE.DAT", "Targets.dat", "MainB.pic", "mainb.PIC", "MainF.pic", "PSTUKA.TPC", "PHURR.TPC",
        "pspit.3dz", "MyModel.flt", ".Hidden.flt", "Hngr01.mpc", "Vcg_01.dat", "Outsid1.mpc", "EAW.exe"}) {
    folders.add_file("sim/" + std::string(name), "simulator's own " + std::string(name), ++mtime);
  }
  folders.add_file("sim/Readonly.flt", "a read-only flight model", ++mtime, 0444);
  for (const char* name :
       {"Frntli03.dat", "Frntli13.dat", "Tarnames.str", "Common/Targets.dat", "Common/TargDunk.dat",
        "Common/MainF.pic", "Common/PSP09.3DZ", "HURR/1/PHURR.TPC", "HURR/2/PHURR.TPC", "SP09/1/PSP09.TPC",
        "SP09/4/PSP09.TPC", "SP09/4/SP09_Nose.TPC"}) {
    folders.add_file("add/" + std::string(name), "add-on's " + std::string(name), ++mtime);
  }
}

// The lines of a single-missions set-up and of a campaign mission, in the
// forms the programs write them.
Run set_up(const std::string& day, int hurricane_set, bool dunkirk) {
  Run lines{erase_command("sim\\P*.TPC"),
            erase_command("sim\\P*.3DZ"),
            erase_command("sim\\Hngr*.mpc"),
            erase_command("sim\\Vcg_*.dat"),
            erase_command("sim\\*.flt"),
            erase_command("sim\\Outsid*.mpc"),
            copy_command("add\\Common\\*.*", "sim"),
            erase_command("sim\\*Dunk.*"),
            copy_command("add\\Tarnames.str", "sim\\Tarnames.str"),
            copy_command("add\\Frntli" + day + ".dat", "sim\\Frntline.dat"),
            copy_command("add\\Common\\MainF.pic", "sim\\Main2.pic"),
            erase_command("sim\\MainB.pic"),
            erase_command("sim\\MainG.pic"),
            copy_command("add\\HURR\\" + std::to_string(hurricane_set) + "\\*.*", "sim"),
            copy_command("add\\SP09\\1\\*.*", "sim")};
  if (dunkirk) lines.push_back(copy_command("add\\SP09\\4\\*.*", "sim\\*.*"));
  return lines;
}

Run campaign_mission() {
  return {erase_command("sim\\P*.TPC"), erase_command("sim\\P*.3DZ"),
          copy_command("add\\HURR\\2\\*.*", "sim"), copy_command("add\\SP09\\1\\*.*", "sim")};
}

const std::vector<Run> several_runs{set_up("03", 1, false), set_up("13", 2, true), campaign_mission(),
                                    campaign_mission(), set_up("03", 1, false)};

/// Each run as a program runs it: its own keeping interpreter, which reads
/// the store afresh.
void run_all(MemoryFolders& folders, MemoryInterpreter& interpreter, const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    KeepingInterpreter keeping(interpreter, folders, folders);
    for (const Command& line : run) keeping.execute(line);
  }
}

void run_all(MemoryFolders& folders, const std::vector<Run>& runs) {
  MemoryInterpreter interpreter(folders);
  run_all(folders, interpreter, runs);
}

Store::Outcome restore(MemoryFolders& folders) {
  Store store(folders, folders, "sim");
  return store.restore();
}

std::vector<ManifestEntry> list_of(const MemoryFolders& folders) {
  const std::optional<MemoryFile> list = folders.file(store_path + "/manifest.txt");
  if (!list) return {};
  const ParsedManifest parsed = parse_manifest(list->bytes);
  EXPECT_EQ(parsed.damaged_line, 0);
  return parsed.entries;
}

std::set<std::string> folded_names(const std::vector<ManifestEntry>& entries) {
  std::set<std::string> names;
  for (const ManifestEntry& entry : entries) names.insert(MemoryFolders().key(entry.name));
  return names;
}

/// The names of the simulator folder that a line will change, worked out
/// from the files there with the commands' own name rules.
std::set<std::string> changed_by(const MemoryFolders& folders, const Command& line) {
  std::set<std::string> names;
  std::string operand = line.verb == Command::Verb::erase ? line.source : line.destination;
  const std::string last = operand.substr(operand.rfind('\\') + 1);
  const Files present = folders.files_in("sim");
  if (line.verb == Command::Verb::erase) {
    for (const auto& [name, file] : present) {
      if (matches_dos_pattern(name, last)) names.insert(MemoryFolders().key(name));
    }
    return names;
  }
  if (operand == "sim" || last == "*.*") {
    std::string source = line.source.substr(0, line.source.rfind('\\'));
    for (char& c : source) c = c == '\\' ? '/' : c;
    for (const auto& [name, file] : folders.files_in(source)) names.insert(MemoryFolders().key(name));
    return names;
  }
  names.insert(MemoryFolders().key(last));
  return names;
}

class KeepTest : public ::testing::Test {
 protected:
  KeepTest() {
    lay_out(folders);
    start = folders.files_in("sim");
  }

  MemoryFolders folders;
  Files start;
};

TEST_F(KeepTest, EveryChangedOriginalIsKeptAndEveryNewNameNoted) {
  run_all(folders, several_runs);
  const Files now = folders.files_in("sim");
  const std::vector<ManifestEntry> list = list_of(folders);
  const Files kept = folders.files_in(kept_path);
  std::set<std::string> kept_names;
  std::set<std::string> brought;
  for (const ManifestEntry& entry : list) {
    (entry.kind == ManifestEntry::Kind::kept ? kept_names : brought).insert(entry.name);
  }
  for (const auto& [name, file] : start) {
    const auto after = now.find(name);
    if (after != now.end() && after->second == file) continue;
    ASSERT_EQ(kept.count(name), 1u) << name << " changed but was not kept";
    EXPECT_EQ(kept.at(name), file) << name << ": not the original bytes, time and mode";
    EXPECT_EQ(kept_names.count(name), 1u) << name;
  }
  // The plain-name ERASE of "MainB.pic" takes its twin "mainb.PIC" too:
  // kept under its own name.
  EXPECT_EQ(kept.count("mainb.PIC"), 1u);
  EXPECT_EQ(kept.size(), kept_names.size()) << "the store holds files its list does not name";
  for (const auto& [name, file] : now) {
    if (start.count(name) == 0) {
      EXPECT_EQ(brought.count(name), 1u) << name << " came in, unnoted";
    }
  }
  EXPECT_EQ(kept.count("EAW.exe"), 0u) << "a file no line touches was kept";
}

TEST_F(KeepTest, EveryNameALineChangesIsKnownBeforeItRunsEvenAfterAPowerCut) {
  MemoryInterpreter interpreter(folders);
  int checked = 0;
  interpreter.before_line = [&](const Command& line) {
    const std::set<std::string> changed = changed_by(folders, line);
    // The lines' own changes are taken to last at once, what the store
    // writes only once flushed: the worst case for the store.
    const MemoryFolders after_cut = folders.power_cut();
    const std::vector<ManifestEntry> list = list_of(after_cut);
    const std::set<std::string> known = folded_names(list);
    for (const std::string& name : changed) EXPECT_EQ(known.count(name), 1u) << line.line() << ": " << name;
    for (const ManifestEntry& entry : list) {
      if (entry.kind != ManifestEntry::Kind::kept) continue;
      const std::optional<MemoryFile> kept = after_cut.file(kept_path + "/" + entry.name);
      ASSERT_TRUE(kept) << entry.name;
      EXPECT_EQ(*kept, start.at(entry.name)) << entry.name << " is not whole after a power cut";
    }
    ++checked;
  };
  run_all(folders, interpreter, several_runs);
  EXPECT_EQ(checked, 15 + 16 + 4 + 4 + 15);
}

TEST_F(KeepTest, AKnownNameIsNeverKeptAgainInAnyLetterCase) {
  run_all(folders, {set_up("03", 1, false)});
  const Files kept = folders.files_in(kept_path);
  const std::vector<ManifestEntry> list = list_of(folders);
  run_all(folders, {{copy_command("add\\Frntli13.dat", "sim\\frntline.DAT"),
                     copy_command("add\\Frntli13.dat", "sim\\Tarnames.STR"),
                     erase_command("sim\\frntline.dat"), erase_command("sim\\MAINB.pic")},
                    set_up("13", 2, true)});
  EXPECT_EQ(folders.files_in(kept_path), kept);
  const std::vector<ManifestEntry> later = list_of(folders);
  ASSERT_GE(later.size(), list.size());
  EXPECT_TRUE(std::equal(list.begin(), list.end(), later.begin())) << "a line of the list changed";
  EXPECT_EQ(kept.at("FRNTLINE.DAT"), start.at("FRNTLINE.DAT"));
}

TEST_F(KeepTest, ARunOnKnownNamesWritesNothing) {
  run_all(folders, several_runs);
  folders.log.clear();
  run_all(folders, {set_up("13", 2, true), campaign_mission(), set_up("03", 1, false)});
  EXPECT_EQ(folders.log, std::vector<std::string>{});
}

TEST_F(KeepTest, OneFlushPerLineAfterTheKeptFilesAndBeforeTheListAndTheLine) {
  MemoryInterpreter interpreter(folders);
  std::vector<std::string> log_at_line;
  interpreter.before_line = [&](const Command&) { log_at_line = folders.log; };
  KeepingInterpreter keeping(interpreter, folders, folders);
  keeping.execute(erase_command("sim\\*.flt"));
  EXPECT_EQ(log_at_line,
            (std::vector<std::string>{
                "make_folder sim/Korvale originals",
                "make_folder sim/Korvale originals/files",
                "copy_into sim/.Hidden.flt -> sim/Korvale originals/files",
                "copy_into sim/MyModel.flt -> sim/Korvale originals/files",
                "copy_into sim/Readonly.flt -> sim/Korvale originals/files",
                "write_text sim/Korvale originals/manifest.new",
                "flush sim",
                "replace sim/Korvale originals/manifest.new -> sim/Korvale originals/manifest.txt",
            }));
  // A line that only brings names writes the list, with one flush.
  folders.log.clear();
  keeping.execute(copy_command("add\\Common\\TargDunk.dat", "sim\\TargDunk.dat"));
  EXPECT_EQ(log_at_line,
            (std::vector<std::string>{
                "write_text sim/Korvale originals/manifest.new",
                "flush sim",
                "replace sim/Korvale originals/manifest.new -> sim/Korvale originals/manifest.txt",
            }));
  EXPECT_EQ(list_of(folders).back(), (ManifestEntry{ManifestEntry::Kind::brought, "TargDunk.dat"}));
}

struct FailedKeep {
  const char* operation;
  const char* name;
  const char* cause;
};

void PrintTo(const FailedKeep& step, std::ostream* out) { *out << step.operation << " of " << step.name; }

class FailedKeepTest : public KeepTest, public ::testing::WithParamInterface<FailedKeep> {};

TEST_P(FailedKeepTest, StopsBeforeItsLineWithTheFolderUnchanged) {
  MemoryInterpreter interpreter(folders);
  run_all(folders, interpreter, {{copy_command("add\\Tarnames.str", "sim\\Tarnames.str")}});
  const Files before = folders.files_in("sim");
  const std::optional<MemoryFile> list_before = folders.file(store_path + "/manifest.txt");
  interpreter.lines.clear();
  folders.fail(GetParam().operation, GetParam().name, "No space left on device");

  KeepingInterpreter keeping(interpreter, folders, folders);
  EXPECT_TRUE(throws_fatal([&] { keeping.execute(erase_command("sim\\*.flt")); },
                           "The simulator's own files could not be kept", GetParam().cause));
  EXPECT_EQ(interpreter.lines, std::vector<std::string>{}) << "the line ran";
  EXPECT_EQ(folders.files_in("sim"), before);
  EXPECT_EQ(folders.file(store_path + "/manifest.txt"), list_before);
  EXPECT_EQ(folders.files_in(kept_path), Files{}) << "half a keep is left";
  EXPECT_EQ(folders.files_in(store_path).count("manifest.new"), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FailedKeepTest,
    ::testing::Values(
        FailedKeep{"copy_into", ".Hidden.flt", ".Hidden.flt: No space left on device"},
        FailedKeep{"copy_into", "Readonly.flt", "Readonly.flt: No space left on device"},
        FailedKeep{"write_text", "manifest.new", "Korvale originals\\manifest.txt: No space left on device"},
        FailedKeep{"flush", "sim", "Korvale originals\\manifest.txt: No space left on device"},
        FailedKeep{"replace", "manifest.txt", "Korvale originals\\manifest.txt: No space left on device"}));

TEST_F(KeepTest, AFirstKeepThatCannotMakeTheStoreStopsBeforeItsLine) {
  folders.fail("make_folder", "Korvale originals", "Read-only file system");
  MemoryInterpreter interpreter(folders);
  KeepingInterpreter keeping(interpreter, folders, folders);
  EXPECT_TRUE(throws_fatal([&] { keeping.execute(erase_command("sim\\P*.TPC")); },
                           "The simulator's own files could not be kept",
                           "PHURR.TPC: Read-only file system"));
  EXPECT_EQ(interpreter.lines, std::vector<std::string>{});
  EXPECT_EQ(folders.files_in("sim"), start);
  EXPECT_FALSE(folders.has_folder(store_path));
}

TEST_F(KeepTest, AFailedFirstKeepLeavesNoStore) {
  folders.fail("copy_into", "PSTUKA.TPC", "File too large");
  MemoryInterpreter interpreter(folders);
  KeepingInterpreter keeping(interpreter, folders, folders);
  EXPECT_THROW(keeping.execute(erase_command("sim\\P*.TPC")), FatalError);
  EXPECT_EQ(interpreter.lines, std::vector<std::string>{});
  EXPECT_EQ(folders.files_in("sim"), start);
  EXPECT_FALSE(folders.has_folder(store_path));
}

TEST_F(KeepTest, ADamagedListStopsTheKeep) {
  folders.add_folder(store_path);
  folders.add_file(store_path + "/manifest.txt", "# heading\nkept FRNTLINE.DAT\nkept\n");
  MemoryInterpreter interpreter(folders);
  KeepingInterpreter keeping(interpreter, folders, folders);
  EXPECT_TRUE(throws_fatal([&] { keeping.execute(erase_command("sim\\*.flt")); },
                           "The simulator's own files could not be kept",
                           "Korvale originals\\manifest.txt: line 3 is neither a kept nor a brought name"));
  EXPECT_EQ(interpreter.lines, std::vector<std::string>{});
}

// --- restore ---------------------------------------------------------------

class RestoreTest : public KeepTest {
 protected:
  void expect_start_state(const MemoryFolders& after, const std::string& when) {
    EXPECT_EQ(after.files_in("sim"), start) << when;
    EXPECT_FALSE(after.has_folder(store_path)) << when << ": the store is still there";
  }
};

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

TEST_F(RestoreTest, AFileOfAKnownNameInAnotherLetterCaseGoes) {
  run_all(folders, {set_up("03", 1, false)});
  folders.add_file("sim/frntline.dat", "a twin of the front line");
  folders.add_file("sim/PSP09.tpc", "a twin of a brought skin");
  Store store(folders, folders, "sim");
  const int erase = store.plan().erase;
  run_all(folders, {});
  EXPECT_EQ(store.restore().erased, erase);
  expect_start_state(folders, "after restore");
}

struct FailedName {
  const char* operation;
  const char* name;
  /// Names whose lines stay in the list (letter case ignored).
  std::set<std::string> staying;
};

void PrintTo(const FailedName& step, std::ostream* out) { *out << step.operation << " of " << step.name; }

class FailedRestoreTest : public RestoreTest, public ::testing::WithParamInterface<FailedName> {};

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
    if (GetParam().staying.count(MemoryFolders().key(name)) != 0) continue;
    EXPECT_EQ(folders.file("sim/" + name), file) << name;
    EXPECT_FALSE(folders.file(kept_path + "/" + name)) << name;
  }
  for (const auto& [name, file] : kept_before) {
    if (GetParam().staying.count(MemoryFolders().key(name)) != 0) {
      EXPECT_EQ(folders.file(kept_path + "/" + name), file) << name;
    }
  }
  folders.stop_failing();
  EXPECT_EQ(restore(folders).failures, (std::vector<std::pair<std::string, std::string>>{}));
  expect_start_state(folders, "after the second restore");
}

INSTANTIATE_TEST_SUITE_P(Names, FailedRestoreTest,
                         ::testing::Values(FailedName{"put_back", "FRNTLINE.DAT", {"frntline.dat"}},
                                           FailedName{"put_back", "mainb.PIC", {"mainb.pic"}},
                                           FailedName{"erase", "PSP09.TPC", {"psp09.tpc"}},
                                           FailedName{"erase", "Main2.pic", {"main2.pic"}}));

TEST_F(RestoreTest, AListThatCannotBeRewrittenKeepsEveryKeptFile) {
  run_all(folders, several_runs);
  const Files kept = folders.files_in(kept_path);
  const std::vector<ManifestEntry> list = list_of(folders);
  folders.fail("replace", "manifest.txt", "Input/output error");
  const Store::Outcome outcome = restore(folders);
  EXPECT_EQ(outcome.failures, (std::vector<std::pair<std::string, std::string>>{
                                  {"Korvale originals\\manifest.txt", "Input/output error"}}));
  EXPECT_EQ(folders.files_in(kept_path), kept);
  EXPECT_EQ(list_of(folders), list);
  folders.stop_failing();
  restore(folders);
  expect_start_state(folders, "after the second restore");
}

TEST_F(RestoreTest, LeftoversOfKilledRunsGoAndNothingElse) {
  run_all(folders, {set_up("03", 1, false)});
  folders.add_file("sim/.korvale-4242-7.tmp", "half a copy");
  folders.add_file("sim/.korvale-old.tmp", "not a name of ours");
  folders.add_file(store_path + "/manifest.new", "half a list");
  folders.add_file(kept_path + "/EAW.exe", "half a keep of a killed run");
  start.emplace(".korvale-old.tmp", *folders.file("sim/.korvale-old.tmp"));
  restore(folders);
  expect_start_state(folders, "after restore");
}

TEST_F(RestoreTest, AStoreWithoutAListHoldsNothingAndIsTidiedAway) {
  folders.add_folder(store_path);
  folders.add_folder(kept_path);
  folders.add_file(kept_path + "/FRNTLINE.DAT", "half a keep");
  folders.add_file(store_path + "/manifest.new", "half a list");
  folders.add_file("sim/.korvale-1-1.tmp", "half a copy");
  Store store(folders, folders, "sim");
  EXPECT_FALSE(store.plan().holds_anything);
  store.tidy();
  EXPECT_EQ(folders.files_in("sim"), start);
  EXPECT_FALSE(folders.has_folder(store_path));
}

// Killed at every step of the runs, or with the power cut there, and then
// restored: the start state comes back.
TEST_F(RestoreTest, ARunKilledOrCutAtAnyStepCanBeRestored) {
  MemoryFolders counting = folders;
  run_all(counting, several_runs);
  const int steps = counting.steps_taken();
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
  const int steps = counting.steps_taken() - folders.steps_taken();
  ASSERT_GT(steps, 20);
  for (int step = 0; step < steps; ++step) {
    for (bool power_cut : {false, true}) {
      MemoryFolders world = folders;
      world.crash_after(step);
      EXPECT_THROW(restore(world), Killed);
      MemoryFolders after = power_cut ? world.power_cut() : world;
      restore(after);
      expect_start_state(after,
                         (power_cut ? "power cut at step " : "killed at step ") + std::to_string(step));
    }
  }
}

TEST_F(RestoreTest, ADamagedListIsAFatalError) {
  folders.add_folder(store_path);
  folders.add_file(store_path + "/manifest.txt", "kept A.dat\nmoved B.dat\n");
  Store store(folders, folders, "sim");
  EXPECT_TRUE(throws_fatal([&] { store.plan(); }, "The list of the kept files could not be read",
                           "Korvale originals\\manifest.txt: line 2 is neither a kept nor a brought name"));
}

}  // namespace
}  // namespace korvale
