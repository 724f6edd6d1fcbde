/*
 * Tests how a simulator folder's own files are kept before an add-on's erase and copy lines change
 * them, and how they are put back later, on folders held in memory. Lines go through a
 * KeepingInterpreter, which first records what a line will change in a store inside the folder and
 * then lets the inner MemoryInterpreter run it; a Store reads that record to plan, restore or
 * tidy. The fixtures share one layout and the snapshot `start`, taken before a line runs, and
 * restores are judged against it. Parameterised cases add a failing step, a damaged list, a
 * foreign store or a change between runs, and two tests stop the work at every counted step, with
 * and without a power cut.
 */
#include "store.h"
#include "digest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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
// Built from store_path, so it has to stay below it: objects of one source file are initialised in
// the order they stand in.
const std::string kept_path = store_path + "/files";

// A simulator folder "sim" as a player has it (names of other letter case,
// two names that differ only in letter case, the player's own flight models,
// a read-only one and a hidden one), and an add-on "add".
void lay_out(MemoryFolders& folders) {
  // Parents stand before their subfolders in this list, so each folder is added to one that is
  // there already.
  for (const char* folder : {"sim", "add", "add/Common", "add/HURR", "add/HURR/1", "add/HURR/2", "add/SP09",
                             "add/SP09/1", "add/SP09/4"}) {
    folders.add_folder(folder);
  }
  // Raised before each use, so no two files share a time and a mix-up of two files shows in a
  // comparison. The order of the names fixes the times: FRNTLINE.DAT gets 1001 and EAW.exe, the
  // fourteenth, 1014. Later tests write these two numbers out, so a name put in before them breaks
  // those tests.
  long mtime = 1000;
  for (const char* name :
       {"FRNTLINE.DAT", "Targets.dat", "MainB.pic", "mainb.PIC", "MainF.pic", "PSTUKA.TPC", "PHURR.TPC",
        "pspit.3dz", "MyModel.flt", ".Hidden.flt", "Hngr01.mpc", "Vcg_01.dat", "Outsid1.mpc", "EAW.exe"}) {
    folders.add_file("sim/" + std::string(name), "simulator's own " + std::string(name), ++mtime);
  }
  // Gets time 1015 and mode 0444. Files are compared with their mode, so a restore that brings
  // this one back writable fails.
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
  // Fifteen lines, or sixteen with `dunkirk`; a test below counts them. The order matters to what
  // the runs leave: the wildcard copy from add\Common brings TargDunk.dat and the next line erases
  // it again, so that name is noted as brought though the file is gone when the run ends.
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
  // Goes last so that its PSP09.TPC is written over the one from SP09\1. It also brings
  // SP09_Nose.TPC, which no erase pattern of these runs takes, so that file is still there after
  // later runs.
  if (dunkirk) lines.push_back(copy_command("add\\SP09\\4\\*.*", "sim\\*.*"));
  return lines;
}

// Only four lines, with names that a set-up uses too. After set_up it therefore meets files the
// store already knows.
Run campaign_mission() {
  return {erase_command("sim\\P*.TPC"), erase_command("sim\\P*.3DZ"),
          copy_command("add\\HURR\\2\\*.*", "sim"), copy_command("add\\SP09\\1\\*.*", "sim")};
}

// The mix gives the store a first run, a run with other add-on files, the same run twice in a row
// and a return to the first one. The number of lines per run is 15, 16, 4, 4 and 15, which the
// power cut test adds up.
const std::vector<Run> several_runs{set_up("03", 1, false), set_up("13", 2, true), campaign_mission(),
                                    campaign_mission(), set_up("03", 1, false)};

/// Each run as a program runs it: its own keeping interpreter, which reads
/// the store afresh.
void run_all(MemoryFolders& folders, MemoryInterpreter& interpreter, const std::vector<Run>& runs) {
  // The inner interpreter is shared by all the runs, so a before_line hook or the record of lines
  // in it spans them, while what a KeepingInterpreter remembers ends with its run.
  for (const Run& run : runs) {
    KeepingInterpreter keeping(interpreter, folders, folders);
    for (const Command& line : run) keeping.execute(line);
  }
}

// For tests that don't look at the single lines: the inner interpreter lives only for this call.
void run_all(MemoryFolders& folders, const std::vector<Run>& runs) {
  MemoryInterpreter interpreter(folders);
  run_all(folders, interpreter, runs);
}

// Makes a new Store on each call, so a second restore in a test works from what the folders hold
// and not from what the first one remembered.
Store::Outcome restore(MemoryFolders& folders) {
  Store store(folders, folders, "sim");
  return store.restore();
}

// Gives an empty vector when there is no list, which callers can't tell from a list without names.
// A damaged list fails the test here, so the tests with damaged lists compare the raw file
// instead.
std::vector<ManifestEntry> list_of(const MemoryFolders& folders) {
  const std::optional<MemoryFile> list = folders.file(store_path + "/manifest.txt");
  if (!list) return {};
  const ParsedManifest parsed = parse_manifest(list->bytes);
  EXPECT_EQ(parsed.damaged_line, 0);
  return parsed.entries;
}

// Folds letter case with the folders' own key, so FRNTLINE.DAT becomes frntline.dat. Two spellings
// of one name end up as one element, which means the size of the set can be smaller than the
// number of entries.
std::set<std::string> folded_names(const std::vector<ManifestEntry>& entries) {
  std::set<std::string> names;
  for (const ManifestEntry& entry : entries) names.insert(MemoryFolders().key(entry.name));
  return names;
}

/// The names of the simulator folder that a line will change, worked out
/// from the files there with the commands' own name rules.
std::set<std::string> changed_by(const MemoryFolders& folders, const Command& line) {
  // Works from the files present at the moment of the call, so it has to be called before the line
  // runs: after an erase the names it should report are gone.
  std::set<std::string> names;
  // An erase changes what its source names, a copy what its destination names.
  std::string operand = line.verb == Command::Verb::erase ? line.source : line.destination;
  // With no backslash rfind gives npos, and npos + 1 wraps to 0, so the whole operand is taken:
  // "sim\P*.TPC" gives "P*.TPC", and "sim" gives "sim".
  const std::string last = operand.substr(operand.rfind('\\') + 1);
  const Files present = folders.files_in("sim");
  if (line.verb == Command::Verb::erase) {
    // Matching goes by the DOS rules, so the plain name "MainB.pic" takes both MainB.pic and
    // mainb.PIC; both fold to one key in the result.
    for (const auto& [name, file] : present) {
      if (matches_dos_pattern(name, last)) names.insert(MemoryFolders().key(name));
    }
    return names;
  }
  // A copy to the folder itself, or to "*.*" in it, keeps the names of the source, so they are
  // read from the source folder: "add\Common\*.*" is cut to "add\Common" and turned into
  // "add/Common". This counts every file of that folder, so it holds only for lines whose source
  // is a wildcard for all files, as those in several_runs with such a destination are.
  if (operand == "sim" || last == "*.*") {
    std::string source = line.source.substr(0, line.source.rfind('\\'));
    for (char& c : source) c = c == '\\' ? '/' : c;
    for (const auto& [name, file] : folders.files_in(source)) names.insert(MemoryFolders().key(name));
    return names;
  }
  // A copy to one named file changes that name, whatever the source is called: add\Frntli03.dat to
  // sim\Frntline.dat gives frntline.dat.
  names.insert(MemoryFolders().key(last));
  return names;
}

// Lays out the folders for each test anew. The snapshot is taken in the constructor, so files that
// a derived fixture or a test adds later are not part of it.
class KeepTest : public ::testing::Test {
 protected:
  KeepTest() {
    lay_out(folders);
    start = folders.files_in("sim");
  }

  MemoryFolders folders;
  // The simulator folder's files with bytes, time and mode, by exact spelling. Some restore tests
  // add or remove names here, to state what the folder should hold at the end when that is not the
  // plain start.
  Files start;
};

// Compares the folder after five runs with the start in both directions: each original that is
// gone or different needs a whole kept copy and an entry, and each name that is new needs a
// brought entry.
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
    // Files that stand as they were need no copy. The comparison covers bytes, time and mode, so
    // an original replaced by a file of the same bytes but another time still counts as changed.
    if (after != now.end() && after->second == file) continue;
    // Asserted, because kept.at() in the next check throws for a name that is not there.
    ASSERT_EQ(kept.count(name), 1u) << name << " changed but was not kept";
    EXPECT_EQ(kept.at(name), file) << name << ": not the original bytes, time and mode";
    EXPECT_EQ(kept_names.count(name), 1u) << name;
  }
  // The plain-name ERASE of "MainB.pic" takes its twin "mainb.PIC" too:
  // kept under its own name.
  EXPECT_EQ(kept.count("mainb.PIC"), 1u);
  // The loop above shows that nothing is missing from the store; equal counts show that nothing is
  // in it beyond its kept entries.
  EXPECT_EQ(kept.size(), kept_names.size()) << "the store holds files its list does not name";
  // Looks only at names still present. TargDunk.dat, which each set-up brings and erases again,
  // does not pass through here.
  for (const auto& [name, file] : now) {
    if (start.count(name) == 0) {
      EXPECT_EQ(brought.count(name), 1u) << name << " came in, unnoted";
    }
  }
  EXPECT_EQ(kept.count("EAW.exe"), 0u) << "a file no line touches was kept";
}

// Uses the hook that runs between the keep and its line. At that point it takes a copy of the
// folders as a power cut would leave them and asks that copy, not the live folders, whether the
// names the line is about to change are known.
TEST_F(KeepTest, EveryNameALineChangesIsKnownBeforeItRunsEvenAfterAPowerCut) {
  MemoryInterpreter interpreter(folders);
  int checked = 0;
  interpreter.before_line = [&](const Command& line) {
    const std::set<std::string> changed = changed_by(folders, line);
    // The lines' own changes are taken to last at once, what the store
    // writes only once flushed: the worst case for the store.
    const MemoryFolders after_cut = folders.power_cut();
    const std::vector<ManifestEntry> list = list_of(after_cut);
    // Compared by folded name, because a line may spell a name otherwise than the file does:
    // sim\Frntline.dat changes FRNTLINE.DAT.
    const std::set<std::string> known = folded_names(list);
    for (const std::string& name : changed) EXPECT_EQ(known.count(name), 1u) << line.line() << ": " << name;
    for (const ManifestEntry& entry : list) {
      if (entry.kind != ManifestEntry::Kind::kept) continue;
      const std::optional<MemoryFile> kept = after_cut.file(kept_path + "/" + entry.name);
      // A failing ASSERT leaves only the lambda, not the test. It does so before ++checked, so the
      // count after the runs fails as well.
      ASSERT_TRUE(kept) << entry.name;
      // The original has to come from `start`, not from the live folder, where an earlier line may
      // have replaced or erased it. The entry's name must have the spelling of the start, since
      // at() throws for another one.
      EXPECT_EQ(*kept, start.at(entry.name)) << entry.name << " is not whole after a power cut";
    }
    ++checked;
  };
  run_all(folders, interpreter, several_runs);
  // The lines of the five runs, 54 in all. Without this check a hook that is not called would let
  // the test pass with nothing looked at.
  EXPECT_EQ(checked, 15 + 16 + 4 + 4 + 15);
}

// The first version kept is the original. If a later line under another spelling were taken for a
// new name, the add-on's file would be stored as if it were the simulator's own.
TEST_F(KeepTest, AKnownNameIsNeverKeptAgainInAnyLetterCase) {
  run_all(folders, {set_up("03", 1, false)});
  const Files kept = folders.files_in(kept_path);
  const std::vector<ManifestEntry> list = list_of(folders);
  // Each of these spellings differs from the one known: frntline.DAT for FRNTLINE.DAT,
  // Tarnames.STR for the brought Tarnames.str, MAINB.pic for MainB.pic. The set-up after them then
  // runs on the changed folder.
  run_all(folders, {{copy_command("add\\Frntli13.dat", "sim\\frntline.DAT"),
                     copy_command("add\\Frntli13.dat", "sim\\Tarnames.STR"),
                     erase_command("sim\\frntline.dat"), erase_command("sim\\MAINB.pic")},
                    set_up("13", 2, true)});
  EXPECT_EQ(folders.files_in(kept_path), kept);
  const std::vector<ManifestEntry> later = list_of(folders);
  // Makes sure the new list is at least as long as the old one, because the three-iterator
  // std::equal below would otherwise read past its end. A longer list is right: the second set-up
  // brings SP09_Nose.TPC, which the first did not.
  ASSERT_GE(later.size(), list.size());
  EXPECT_TRUE(std::equal(list.begin(), list.end(), later.begin())) << "a line of the list changed";
  EXPECT_EQ(kept.at("FRNTLINE.DAT"), start.at("FRNTLINE.DAT"));
}

// Clears the log after the runs that made every name known, then repeats runs of the same kinds.
// What the lines themselves change is not logged, so an empty log means that the store was not
// written: no copy, no new list and no flush.
TEST_F(KeepTest, ARunOnKnownNamesWritesNothing) {
  run_all(folders, several_runs);
  folders.log.clear();
  run_all(folders, {set_up("13", 2, true), campaign_mission(), set_up("03", 1, false)});
  EXPECT_EQ(folders.log, std::vector<std::string>{});
}

// Fixes the order that makes a power cut harmless. The copies and the new list are written first,
// one flush then brings them to the disk, and only after it does the rename put the list in place.
// With the rename before the flush, the list could name copies that are not whole on the disk.
TEST_F(KeepTest, OneFlushPerLineAfterTheKeptFilesAndBeforeTheListAndTheLine) {
  MemoryInterpreter interpreter(folders);
  std::vector<std::string> log_at_line;
  // Takes the log at the moment the line is about to run, so a write that the store did after the
  // line would be absent from it and fail the comparison.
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
  // TargDunk.dat is not in the simulator folder, so there is nothing to copy, and the store's
  // folders exist from the line before. What is left is the list, in the same order of write,
  // flush and replace.
  keeping.execute(copy_command("add\\Common\\TargDunk.dat", "sim\\TargDunk.dat"));
  EXPECT_EQ(log_at_line,
            (std::vector<std::string>{
                "write_text sim/Korvale originals/manifest.new",
                "flush sim",
                "replace sim/Korvale originals/manifest.new -> sim/Korvale originals/manifest.txt",
            }));
  EXPECT_EQ(list_of(folders).back(), (ManifestEntry{ManifestEntry::Kind::brought, "TargDunk.dat"}));
}

// One step of a keep that is made to fail. `name` is the last part of the path the step works on:
// the source for copy_into, the target for replace. `cause` is the text the fatal error has to
// hold, which names the list as manifest.txt even when writing manifest.new is what failed.
struct FailedKeep {
  const char* operation;
  const char* name;
  const char* cause;
};

// GoogleTest finds this by its name and type and uses it to show the parameter in a failure;
// without it the parameter would be shown as raw bytes.
void PrintTo(const FailedKeep& step, std::ostream* out) { *out << step.operation << " of " << step.name; }

class FailedKeepTest : public KeepTest, public ::testing::WithParamInterface<FailedKeep> {};

// A keep that fails has to take back what it wrote itself and leave what earlier runs wrote, so
// the store starts out here with one kept file, Hngr01.mpc, and one brought name.
TEST_P(FailedKeepTest, StopsBeforeItsLineWithTheFolderUnchanged) {
  MemoryInterpreter interpreter(folders);
  // An earlier run kept a file and noted a brought one: they stay.
  run_all(folders, interpreter,
          {{copy_command("add\\Tarnames.str", "sim\\Tarnames.str"), erase_command("sim\\Hngr*.mpc")}});
  const Files before = folders.files_in("sim");
  const std::optional<MemoryFile> list_before = folders.file(store_path + "/manifest.txt");
  const Files kept_before = folders.files_in(kept_path);
  ASSERT_EQ(kept_before.size(), 1u);
  // Drops the two lines of the first run, so that whatever is recorded from here on is a line that
  // ran although its keep failed.
  interpreter.lines.clear();
  folders.fail(GetParam().operation, GetParam().name, "No space left on device");

  KeepingInterpreter keeping(interpreter, folders, folders);
  EXPECT_TRUE(throws_fatal([&] { keeping.execute(erase_command("sim\\*.flt")); },
                           "The simulator's own files could not be kept", GetParam().cause));
  EXPECT_EQ(interpreter.lines, std::vector<std::string>{}) << "the line ran";
  EXPECT_EQ(folders.files_in("sim"), before);
  EXPECT_EQ(folders.file(store_path + "/manifest.txt"), list_before);
  // Copies go in name order, .Hidden.flt, MyModel.flt, Readonly.flt. When Readonly.flt fails, the
  // two before it are already in the store and have to be removed again, while Hngr01.mpc stays.
  EXPECT_EQ(folders.files_in(kept_path), kept_before) << "half a keep is left, or another run's is gone";
  EXPECT_EQ(folders.files_in(store_path).count("manifest.new"), 0u);
}

// Covers the first and the last copy, then each step of putting the list in place. All of these
// come before the new list stands, so the whole keep can be undone.
INSTANTIATE_TEST_SUITE_P(
    Steps, FailedKeepTest,
    ::testing::Values(
        FailedKeep{"copy_into", ".Hidden.flt", ".Hidden.flt: No space left on device"},
        FailedKeep{"copy_into", "Readonly.flt", "Readonly.flt: No space left on device"},
        FailedKeep{"write_text", "manifest.new", "Korvale originals\\manifest.txt: No space left on device"},
        FailedKeep{"flush", "sim", "Korvale originals\\manifest.txt: No space left on device"},
        FailedKeep{"replace", "manifest.txt", "Korvale originals\\manifest.txt: No space left on device"}));

// The folder is made for the first file to be kept, so the error carries that file's name: of the
// two that match P*.TPC, PHURR.TPC comes before PSTUKA.TPC.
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

// The second of two copies fails, at a time when the store's folders and the copy of PHURR.TPC are
// already there. A store that this keep made itself has to go completely, or the next run would
// meet a store without a list.
TEST_F(KeepTest, AFailedFirstKeepLeavesNoStore) {
  folders.fail("copy_into", "PSTUKA.TPC", "File too large");
  MemoryInterpreter interpreter(folders);
  KeepingInterpreter keeping(interpreter, folders, folders);
  EXPECT_THROW(keeping.execute(erase_command("sim\\P*.TPC")), FatalError);
  EXPECT_EQ(interpreter.lines, std::vector<std::string>{});
  EXPECT_EQ(folders.files_in("sim"), start);
  EXPECT_FALSE(folders.has_folder(store_path));
}

// The flush after the rename fails: the new list is in place and names the
// new kept files, so they stay; the line does not run.
TEST_F(KeepTest, AKeepWhoseListIsInPlaceStandsWhenTheFlushAfterItFails) {
  // Here the keep can't be undone as in the failures above: once the new list stands, taking the
  // copies away would leave it naming files that are gone.
  MemoryInterpreter interpreter(folders);
  run_all(folders, interpreter, {{erase_command("sim\\Hngr*.mpc")}});
  interpreter.lines.clear();
  folders.fail("replace_flush", "Korvale originals", "Input/output error");
  KeepingInterpreter keeping(interpreter, folders, folders);
  EXPECT_TRUE(throws_fatal([&] { keeping.execute(erase_command("sim\\*.flt")); },
                           "The simulator's own files could not be kept",
                           "Korvale originals\\manifest.txt: Input/output error"));
  EXPECT_EQ(interpreter.lines, std::vector<std::string>{}) << "the line ran";
  const std::vector<ManifestEntry> list = list_of(folders);
  // Hngr01.mpc from the first run and the three .flt files of the failed keep.
  ASSERT_EQ(list.size(), 4u);
  for (const ManifestEntry& entry : list) {
    EXPECT_EQ(folders.file(kept_path + "/" + entry.name), start.at(entry.name)) << entry.name;
  }
  EXPECT_EQ(folders.files_in(kept_path).size(), 4u);
  // The same run goes on knowing them: nothing is kept twice.
  folders.stop_failing();
  // Repeats the line on the same KeepingInterpreter, so this also checks that its own memory took
  // over the new names although execute() threw.
  folders.log.clear();
  keeping.execute(erase_command("sim\\*.flt"));
  EXPECT_EQ(folders.log, std::vector<std::string>{});
}

/// A list as the programs write it, then changed by `change`.
std::string changed_list(const std::function<std::string(std::string)>& change) {
  // One kept and one brought name. DamagedListTest puts files of just these names in place, so a
  // restore has something to put back and something it must not erase.
  const std::vector<ManifestEntry> entries{{ManifestEntry::Kind::kept, "FRNTLINE.DAT"},
                                           {ManifestEntry::Kind::brought, "PSP09.TPC"}};
  return change(manifest_text(entries));
}

// A list that can't be relied on and the words that report it. `text` is a std::string because
// most cases are built by a call when the program starts.
struct DamagedList {
  const char* what;
  std::string text;
  const char* damage;
};

void PrintTo(const DamagedList& list, std::ostream* out) { *out << list.what; }

const DamagedList damaged_lists[] = {
    {"empty", "", "line 1 is missing: the list is cut short"},
    {"cut before its last line",
     changed_list([](std::string text) { return text.substr(0, text.rfind("end ")); }),
     "line 10 is missing: the list is cut short"},
    {"cut in its last line", changed_list([](std::string text) { return text.substr(0, text.size() - 3); }),
     "line 10 is cut short"},
    {"a name added by hand",
     changed_list([](std::string text) { return text.insert(text.rfind("end "), "kept - EAW.exe\n"); }),
     "line 11 does not match the lines before it"},
    {"a name that leaves the folder", "kept - ..\\EAW.exe\nend 1 00000000\n",
     "line 1 holds a name with a folder separator"},
    {"a name twice", "kept - A.dat\nbrought A.dat\nend 2 00000000\n", "line 2 names a file named before"},
    {"a word it does not know", "# heading\nkept - FRNTLINE.DAT\nkept\n",
     "line 3 is neither a kept nor a brought name"},
};

// Builds the store by hand instead of by a run, with one kept file and one add-on file in the
// simulator folder. PSP09.TPC is added after KeepTest took its snapshot, so `start` doesn't hold
// it and the tests take their own.
class DamagedListTest : public KeepTest, public ::testing::WithParamInterface<DamagedList> {
 protected:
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

// Adding names to a damaged list would give it a valid last line and hide the damage, so the keep
// has to stop before it writes to the store, and the line must not run without a keep.
TEST_P(DamagedListTest, StopsTheKeepBeforeAnythingChanges) {
  const Files sim_before = folders.files_in("sim");
  MemoryInterpreter interpreter(folders);
  KeepingInterpreter keeping(interpreter, folders, folders);
  EXPECT_TRUE(throws_fatal([&] { keeping.execute(erase_command("sim\\*.flt")); },
                           "The simulator's own files could not be kept",
                           "Korvale originals\\manifest.txt: " + std::string(GetParam().damage)));
  EXPECT_EQ(interpreter.lines, std::vector<std::string>{});
  EXPECT_EQ(folders.files_in("sim"), sim_before);
  EXPECT_EQ(folders.files_in(store_path), store_before);
  EXPECT_EQ(folders.files_in(kept_path), kept_before);
}

// restore puts back what the store holds and erases nothing: it cannot tell
// what the add-on brought.
TEST_P(DamagedListTest, RestorePutsBackWhatTheStoreHoldsAndErasesNothing) {
  // plan() reports the damage in words instead of throwing, unlike the keep, because a restore can
  // still use the kept copies themselves.
  Store store(folders, folders, "sim");
  const Store::Plan plan = store.plan();
  EXPECT_EQ(plan.damage, GetParam().damage);
  EXPECT_TRUE(plan.holds_anything);
  // The count comes from the one file in the kept folder, not from the list: some of these lists
  // are empty or don't name it.
  EXPECT_EQ(plan.put_back, 1);
  EXPECT_EQ(plan.erase, 0);
  const Store::Outcome outcome = store.restore();
  EXPECT_EQ(outcome.failures, (std::vector<std::pair<std::string, std::string>>{}));
  EXPECT_EQ(outcome.put_back, 1);
  EXPECT_EQ(outcome.erased, 0);
  // Compares an optional with a file, which is false when the file is absent, so no separate check
  // for its presence is needed.
  EXPECT_EQ(folders.file("sim/FRNTLINE.DAT"), kept_before.at("FRNTLINE.DAT"));
  EXPECT_TRUE(folders.file("sim/PSP09.TPC")) << "a file the list may name as brought is gone";
  EXPECT_EQ(folders.file(store_path + "/manifest.txt"), store_before.at("manifest.txt"))
      << "the list changed";
}

INSTANTIATE_TEST_SUITE_P(Lists, DamagedListTest, ::testing::ValuesIn(damaged_lists));

// A foreign thing in the place of the store. `lay_out` makes it in folders that the fixture has
// already filled, and `cause` is the same text for the keep, for plan() and for restore().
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
  // Comes before the snapshots, so they include the foreign store and the checks at the end show
  // that it was left as it was.
  GetParam().lay_out(folders);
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
  // The comparisons above can't see a write that was undone again; an empty log rules that out
  // too.
  EXPECT_EQ(folders.log, std::vector<std::string>{});
}

// The cases with a link have a valid, empty list where they need one, so that the link is the only
// thing to refuse. A link would lead reads and writes to a place outside the simulator folder.
INSTANTIATE_TEST_SUITE_P(
    Stores, RefusedStoreTest,
    ::testing::Values(
        RefusedStore{"a link",
                     [](MemoryFolders& folders) {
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
                       folders.add_link(store_path + "/manifest.txt", false, manifest_text({}));
                     },
                     "Korvale originals\\manifest.txt is not a file (a link?): it is left alone"},
        RefusedStore{"a player's folder of that name",
                     [](MemoryFolders& folders) {
                       // There is no list, and letters.txt is a file the programs don't make, so
                       // the folder counts as the player's. With kept files but no such stranger,
                       // a store without a list is used, as
                       // AStoreWithoutAListBesideKeptFilesOnlyPutsThemBack shows.
                       folders.add_folder(store_path);
                       folders.add_folder(kept_path);
                       folders.add_file(store_path + "/letters.txt", "a player's file");
                       folders.add_file(kept_path + "/FRNTLINE.DAT", "a player's front line");
                     },
                     "Korvale originals holds no list of kept files: it is left alone"}));

// The name matches *.flt and would have to be kept, but the list can't record it. A copy without
// an entry could not be traced back, so the whole keep stops, for the three other .flt files too,
// and no store stays behind.
TEST_F(KeepTest, ANameTheListCannotHoldStopsTheKeep) {
  folders.add_file("sim/Tab\tName.flt", "a name with a tab");
  MemoryInterpreter interpreter(folders);
  KeepingInterpreter keeping(interpreter, folders, folders);
  EXPECT_TRUE(throws_fatal([&] { keeping.execute(erase_command("sim\\*.flt")); },
                           "The simulator's own files could not be kept",
                           "Tab\tName.flt: the list of the kept files cannot hold this name"));
  EXPECT_EQ(interpreter.lines, std::vector<std::string>{});
  EXPECT_FALSE(folders.has_folder(store_path));
}

// --- restore ---------------------------------------------------------------

/// Longer than any slack for a file system's times.
constexpr long long hours = 3LL * 3600 * 1000000000;

class RestoreTest : public KeepTest {
 protected:
  // Takes the folders as an argument because the crash tests check copies, not the fixture's own.
  // Names, bytes, times and modes all have to match the start, and the store must be gone, as a
  // finished restore leaves nothing of it.
  void expect_start_state(const MemoryFolders& after, const std::string& when) {
    EXPECT_EQ(after.files_in("sim"), start) << when;
    EXPECT_FALSE(after.has_folder(store_path)) << when << ": the store is still there";
  }
};

// A store that version 1.0 left: its list has no last line and notes no
// versions. Later runs and a restore still bring back the start: what stands
// under a name it knew is taken for the add-on's, not kept as a change made
// between runs.
TEST_F(RestoreTest, AStoreOfVersionOneGoesOnAndIsRestored) {
  // One run of today makes the store; only its list is then rewritten in the old form, so the kept
  // files and the names in it fit together.
  run_all(folders, {set_up("03", 1, false)});
  std::string old_list =
      "# Korvale originals: the simulator's own files as they were before the\n"
      "# add-on's set-ups first replaced or erased them. \"kept NAME\": the file\n"
      "# is kept in the folder \"files\" beside this list. \"brought NAME\": the\n"
      "# simulator folder did not hold it, the add-on brought it. Run restore\n"
      "# from the add-on folder to put them back.\n";
  // Each entry becomes just its word and name: no digest, no note of what the add-on wrote and no
  // "end" line. The parser has to take such a list as whole, not as one cut short.
  for (const ManifestEntry& entry : list_of(folders)) {
    old_list += (entry.kind == ManifestEntry::Kind::kept ? "kept " : "brought ") + entry.name + "\n";
  }
  folders.add_file(store_path + "/manifest.txt", old_list);
  run_all(folders, several_runs);
  EXPECT_EQ(restore(folders).failures, (std::vector<std::pair<std::string, std::string>>{}));
  expect_start_state(folders, "after restore");
}

TEST_F(RestoreTest, BringsBackTheStartAndTheStoreGoes) {
  run_all(folders, several_runs);
  const Files now = folders.files_in("sim");
  int brought_present = 0;
  // Counts only files that are there. The list also names brought files that are gone again, such
  // as TargDunk.dat, and a plan that counted those would promise to erase more than it can.
  for (const auto& [name, file] : now) brought_present += start.count(name) == 0 ? 1 : 0;
  const int kept = static_cast<int>(folders.files_in(kept_path).size());

  Store store(folders, folders, "sim");
  const Store::Plan plan = store.plan();
  EXPECT_TRUE(plan.holds_anything);
  // The plan is made before the restore changes anything, and the outcome has to give the same two
  // numbers, so what is announced is what is done.
  EXPECT_EQ(plan.put_back, kept);
  EXPECT_EQ(plan.erase, brought_present);
  const Store::Outcome outcome = store.restore();
  EXPECT_EQ(outcome.failures, (std::vector<std::pair<std::string, std::string>>{}));
  EXPECT_EQ(outcome.put_back, kept);
  EXPECT_EQ(outcome.erased, brought_present);
  expect_start_state(folders, "after restore");
}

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

// The expected folder is worked out from the change itself, so one test body serves files that
// replace an original, files under a brought name and files in another spelling.
TEST_P(ChangeBetweenRunsTest, IsKeptAndRestoreLeavesTheFolderAsWithoutTheAddOn) {
  run_all(folders, {set_up("03", 1, false)});
  // Taken after the set-up and before the change, so that the difference to it is only the change
  // and not what the add-on did.
  const Files before_change = folders.files_in("sim");
  GetParam().change(folders);
  // What the folder would hold without the add-on: the start with the change.
  Files expected = start;
  for (const auto& [name, file] : folders.files_in("sim")) {
    const auto was = before_change.find(name);
    // A file that is new or different since the snapshot replaces or joins the start under its
    // exact spelling. With the first case, Targets.dat at time 5000 takes the place of the
    // original, and a restore must bring back the patch and not the older file.
    if (was == before_change.end() || !(was->second == file)) expected[name] = file;
  }
  if (GetParam().second_run) run_all(folders, {set_up("13", 2, true)});
  Store store(folders, folders, "sim");
  const Store::Plan plan = store.plan();
  const Store::Outcome outcome = store.restore();
  EXPECT_EQ(outcome.failures, (std::vector<std::pair<std::string, std::string>>{}));
  // Holds with and without a second run, so a changed file that only the restore meets is also
  // counted the same way in plan and outcome.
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
                            // The second set-up copies add\Common\*.* over this file, so it has to
                            // be kept first although the name Targets.dat is already known from
                            // the first set-up.
                            folders.write_line_file("sim/Targets.dat", {"a patch's Targets.dat", 5000, 0644});
                          },
                          true},
        ChangeBetweenRuns{"a new MyModel.flt that a later erase takes",
                          [](MemoryFolders& folders) {
                            // The first set-up erased the original through *.flt, so the name is
                            // known but no file stands under it. The new file is taken by the same
                            // pattern in the second set-up and has to win over the older kept
                            // copy.
                            folders.write_line_file("sim/MyModel.flt", {"a new flight model", 5001, 0644});
                          },
                          true},
        ChangeBetweenRuns{"a new MYMODEL.FLT beside the known MyModel.flt",
                          [](MemoryFolders& folders) {
                            // These folders tell letter case apart, so this is a second file and
                            // not a new version: the end state holds both MyModel.flt from the
                            // start and MYMODEL.FLT.
                            folders.write_line_file("sim/MYMODEL.FLT", {"another flight model", 5002, 0644});
                          },
                          true},
        ChangeBetweenRuns{"the player's own file under a brought name, written over later",
                          [](MemoryFolders& folders) {
                            // The list calls PSP09.TPC brought, which by name alone would mean
                            // that it can be erased. Its bytes are not the add-on's, so it is kept
                            // before the second set-up's P*.TPC takes it.
                            folders.write_line_file("sim/PSP09.TPC", {"the player's own skin", 5003, 0644});
                          },
                          true},
        ChangeBetweenRuns{
            "the player's own file under a brought name, left by later runs",
            [](MemoryFolders& folders) {
              // With no later run nothing keeps this file, so the restore itself has to see by the
              // bytes that it is not the add-on's and leave it.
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
                            // Same size and same time as the add-on's file, and other bytes: 'p'
                            // repeated to the same length. Only reading the bytes can tell the two
                            // apart, so a shortcut by size and time would lose this patch.
                            std::string patch(add_on.bytes.size(), 'p');
                            folders.write_line_file("sim/Targets.dat", {patch, add_on.mtime, 0644});
                          },
                          true},
        ChangeBetweenRuns{"a patch hours later than the add-on's file",
                          [](MemoryFolders& folders) {
                            // Three hours in nanoseconds, added to the time of the file that
                            // stands there after the first set-up.
                            const long long later = folders.file("sim/Targets.dat")->mtime + hours;
                            folders.write_line_file("sim/Targets.dat", {"a later patch's Targets.dat", later, 0644});
                          },
                          true},
        ChangeBetweenRuns{"a patch's Targets.dat that no later run touches",
                          [](MemoryFolders& folders) {
                            // The same change as in the first case but without a second run: the
                            // patch is still in the folder at the restore, which must not write
                            // the older original over it.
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
  // The touch comes twice, so that both the second run's keep and the restore meet add-on files
  // whose times fit no note in the store.
  run_all(folders, {set_up("03", 1, false)});
  GetParam().touch(folders);
  run_all(folders, {set_up("13", 2, true)});
  GetParam().touch(folders);
  Store store(folders, folders, "sim");
  const Store::Plan plan = store.plan();
  // A touched add-on file taken for the player's own would show up here, and the restore would
  // then leave it in the folder.
  EXPECT_EQ(plan.left_alone, std::vector<std::string>{});
  EXPECT_EQ(restore(folders).failures, (std::vector<std::pair<std::string, std::string>>{}));
  // The start's names and bytes; a copy gave every file the time of the copy.
  std::map<std::string, std::string> bytes_now;
  // Times are left out on both sides, since the touch moved them on purpose; the names still have
  // to match exactly.
  std::map<std::string, std::string> bytes_at_start;
  for (const auto& [name, file] : folders.files_in("sim")) bytes_now[name] = file.bytes;
  for (const auto& [name, file] : start) bytes_at_start[name] = file.bytes;
  EXPECT_EQ(bytes_now, bytes_at_start);
  EXPECT_FALSE(folders.has_folder(store_path)) << "the store is still there";
  // A file moved out of the way would not show in the comparison above if it lay in a subfolder,
  // so this folder is checked by itself.
  EXPECT_FALSE(folders.has_folder("sim/Korvale set aside"));
}

// Reaches only the files directly in `folder`. Bytes and mode stay as they are; only the time
// moves by `later`.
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
                                // Three calls, because the store and its kept folder lie inside
                                // sim and are not reached by the first one.
                                touch_all(folders, "sim", hours);
                                touch_all(folders, store_path, hours);
                                touch_all(folders, kept_path, hours);
                              }}),
    [](const ::testing::TestParamInfo<Touched>& param) {
      // GoogleTest allows no spaces or apostrophes in the names of cases, so the texts in `what`
      // can't serve. The word "disk" tells the two cases apart; a third case would need a name of
      // its own here, as names must not repeat.
      return std::string(param.param.what).find("disk") != std::string::npos ? "CopiedFolder" : "TouchedFile";
    });

// A list written or changed by hand cannot make restore erase a file the
// add-on did not write: EAW.exe named as brought, with a note of its size
// and time (the form of version 1.1) or with a digest of other bytes, stays
// where it is and is named.
TEST_F(RestoreTest, AForgedListErasesNoFileTheAddOnDidNotWrite) {
  // Read from the folder, so that the size and time in the forged lists are the true ones and only
  // the bytes are left to show that the add-on did not write the file.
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
  // The older form, in which a "wrote" line holds size and time but no digest. Both match EAW.exe,
  // so an erase that relied on them would take the file.
  const std::string old_body = old_heading + "brought EAW.exe\nwrote " + size + " " + time + " EAW.exe\n";
  // Both lists are valid in form: the first has the right checksum and counts its 2 lines, brought
  // and wrote, and the second is built by manifest_text. A list that failed these checks would
  // count as damaged, and the restore would then erase nothing for that reason alone.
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
    // The file is named to the user although it isn't touched, so that a name the list claims and
    // the restore refuses doesn't go unmentioned.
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
  // Puts a link in the place of the file, with the same bytes behind it, so a copy through it has
  // to give the same result as a copy of the file.
  folders.add_link("add/Tarnames.str", false, names.bytes);
  run_all(folders, {set_up("03", 1, false)});
  // A guard: if the copy had brought nothing, the checks of the restore below would pass without a
  // link having played a part.
  ASSERT_EQ(folders.file("sim/Tarnames.str")->bytes, names.bytes) << "the line copied through the link";
  EXPECT_EQ(restore(folders).failures, (std::vector<std::pair<std::string, std::string>>{}));
  expect_start_state(folders, "after restore");
}

// Each file is read once while it is unchanged: a later run reads no file of
// the add-on or of the simulator folder that an earlier run read or wrote.
TEST_F(KeepTest, ALaterRunReadsNoFileItKnowsByItsIdentity) {
  MemoryInterpreter interpreter(folders);
  // Finishes each run with finish(), which run_all does not call, and uses a new
  // KeepingInterpreter each time, so what a later run knows can come only from the store.
  const auto run_and_finish = [&](const std::vector<Command>& lines) {
    KeepingInterpreter keeping(interpreter, folders, folders);
    for (const Command& line : lines) keeping.execute(line);
    keeping.finish();
  };
  run_and_finish(set_up("03", 1, false));
  // The sum covers the source and the target of one copy line, so a read saved on one side can't
  // be made up for on the other unseen.
  const int first = folders.digests_of("add/Frntli03.dat") + folders.digests_of("sim/Frntline.dat");
  // Without a digest in the first run the comparison below would hold for 0 and 0 and show
  // nothing.
  EXPECT_GT(first, 0);
  run_and_finish(set_up("03", 1, false));
  EXPECT_EQ(folders.digests_of("add/Frntli03.dat") + folders.digests_of("sim/Frntline.dat"), first);
  // A file changed since is read again.
  folders.add_file("add/Frntli03.dat", "a new front line of day 03", 1);
  run_and_finish(set_up("03", 1, false));
  // One digest for the old file in the first run, none in the second, one for the new file in the
  // third. The new file is dated 1, earlier than the 1016 that lay_out gave the old one, so an
  // older time doesn't hide a change.
  EXPECT_EQ(folders.digests_of("add/Frntli03.dat"), 2);
}

TEST_F(RestoreTest, AVersionTheAddOnWroteGoesInAnyLetterCase) {
  run_all(folders, {set_up("03", 1, false)});
  // The add-on's own file, as a copy under another spelling left it.
  const MemoryFile skin = *folders.file("sim/PSP09.TPC");
  folders.erase_line_file("sim/PSP09.TPC");
  folders.write_line_file("sim/psp09.TPC", skin);
  // psp09.TPC is not in the list under that spelling. It goes because the name matches PSP09.TPC
  // with letter case ignored and the bytes are the ones the add-on wrote.
  restore(folders);
  expect_start_state(folders, "after restore");
}

// One name whose put back or erase fails while the rest of the restore goes on.
struct FailedName {
  const char* operation;
  const char* name;
  /// Names whose lines stay in the list (letter case ignored).
  std::set<std::string> staying;
};

void PrintTo(const FailedName& step, std::ostream* out) { *out << step.operation << " of " << step.name; }

class FailedRestoreTest : public RestoreTest, public ::testing::WithParamInterface<FailedName> {};

// One failure must not stop the restore: the other names are finished and dropped, and the list
// shrinks to what is left, so that a second restore has only that to do.
TEST_P(FailedRestoreTest, KeepsTheFailedNameAndASecondRestoreFinishes) {
  run_all(folders, several_runs);
  const Files kept_before = folders.files_in(kept_path);
  folders.fail(GetParam().operation, GetParam().name, "Operation not permitted");
  const Store::Outcome outcome = restore(folders);
  EXPECT_EQ(outcome.failures,
            (std::vector<std::pair<std::string, std::string>>{{GetParam().name, "Operation not permitted"}}));
  // The `staying` sets are written in lower case because folded_names() gives them so.
  EXPECT_EQ(folded_names(list_of(folders)), GetParam().staying);
  // Every other name is back as it was, and only the failed names' kept files stay.
  for (const auto& [name, file] : start) {
    // Folding covers twins as well: when mainb.PIC fails, MainB.pic is skipped here too, and the
    // loop over the kept files checks both of them.
    if (GetParam().staying.count(MemoryFolders().key(name)) != 0) continue;
    EXPECT_EQ(folders.file("sim/" + name), file) << name;
    EXPECT_FALSE(folders.file(kept_path + "/" + name)) << name;
  }
  // The failed names' originals are each in the store, or back already.
  for (const auto& [name, file] : kept_before) {
    if (GetParam().staying.count(MemoryFolders().key(name)) != 0) {
      // Either place will do for a failed name, since a twin may be back while the other is not.
      // What must not happen is an original found in neither.
      EXPECT_TRUE(folders.file(kept_path + "/" + name) == file || folders.file("sim/" + name) == file) << name;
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

// A restore that has a name left to list, and cannot write the list: every
// original is in the store or back in the folder, and the next restore knows
// which by their bytes.
TEST_F(RestoreTest, AListThatCannotBeRewrittenLosesNoOriginal) {
  run_all(folders, several_runs);
  const Files kept = folders.files_in(kept_path);
  const std::vector<ManifestEntry> list = list_of(folders);
  // Two failures together. With no name left over, the store would be removed and no new list
  // needed; the failed erase of PSP09.TPC makes the restore write one, and the failed replace then
  // stops that.
  folders.fail("erase", "PSP09.TPC", "Operation not permitted");
  folders.fail("replace", "manifest.txt", "Input/output error");
  const Store::Outcome outcome = restore(folders);
  EXPECT_EQ(outcome.failures, (std::vector<std::pair<std::string, std::string>>{
                                  {"PSP09.TPC", "Operation not permitted"},
                                  {"Korvale originals\\manifest.txt", "Input/output error"}}));
  // The old list stands in full, so it still names kept files that have already gone back to the
  // simulator folder.
  EXPECT_EQ(list_of(folders), list);
  for (const auto& [name, file] : kept) {
    EXPECT_TRUE(folders.file(kept_path + "/" + name) == file || folders.file("sim/" + name) == file) << name;
  }
  folders.stop_failing();
  const Store::Plan plan = Store(folders, folders, "sim").plan();
  // For those names the kept copy is gone, which by the list alone looks like a loss. The plan has
  // to find the same bytes in the simulator folder and not report them.
  EXPECT_EQ(plan.lost, std::vector<std::string>{}) << "a file back already is no lost one";
  EXPECT_EQ(restore(folders).failures, (std::vector<std::pair<std::string, std::string>>{}));
  expect_start_state(folders, "after the second restore");
}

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
  // Same bytes and the same time 1014 as lay_out gives EAW.exe, and no entry in the list: what a
  // keep killed after its copy would leave. Nothing is lost when it goes, while Mine.dat has no
  // equal in the simulator folder and has to stay.
  folders.add_file(kept_path + "/EAW.exe", "simulator's own EAW.exe", 1014);
  folders.add_file(kept_path + "/Mine.dat", "a player's file in the kept folder");
  for (const char* name : {".korvale-4242-7.tmp", ".korvale-old.tmp"}) {
    // Both files have to survive, so the expected state gains them. Only the one whose name has
    // the form of a temporary file is reported in left_alone; .korvale-old.tmp has not and is
    // passed over like any other file.
    start.emplace(name, *folders.file("sim/" + std::string(name)));
  }
  Store store(folders, folders, "sim");
  const Store::Plan plan = store.plan();
  EXPECT_EQ(plan.left_alone,
            (std::vector<std::string>{".korvale-4242-7.tmp", "Korvale originals\\letters.txt",
                                      "Korvale originals\\files\\Mine.dat"}));
  EXPECT_EQ(store.restore().failures, (std::vector<std::pair<std::string, std::string>>{}));
  EXPECT_EQ(folders.files_in("sim"), start);
  // The list, manifest.new and put-back.tmp are gone, but the store's folder can't go while a
  // player's file lies in it.
  EXPECT_EQ(folders.files_in(store_path), (Files{{"letters.txt", MemoryFile{"a player's file"}}}));
  EXPECT_EQ(folders.files_in(kept_path),
            (Files{{"Mine.dat", MemoryFile{"a player's file in the kept folder"}}}));
}

TEST_F(RestoreTest, AStoreWithoutAListHoldsNothingAndIsTidiedAway) {
  // What a first keep killed before its list leaves.
  folders.add_folder(store_path);
  folders.add_folder(kept_path);
  // The same bytes and time as the file in the simulator folder, so the copy tells nothing new and
  // the store counts as holding nothing. With other bytes, as in the next test, it would be the
  // only copy of an original.
  folders.add_file(kept_path + "/FRNTLINE.DAT", "simulator's own FRNTLINE.DAT", 1001);
  folders.add_file(kept_path + "/.korvale-1-1.tmp", "half a keep");
  folders.add_file(store_path + "/manifest.new", "half a list");
  Store store(folders, folders, "sim");
  const Store::Plan plan = store.plan();
  EXPECT_FALSE(plan.holds_anything);
  EXPECT_EQ(plan.damage, "");
  // Clears the leftovers without a restore, which has nothing to do here as the plan holds
  // nothing.
  store.tidy();
  EXPECT_EQ(folders.files_in("sim"), start);
  EXPECT_FALSE(folders.has_folder(store_path));
}

TEST_F(RestoreTest, AStoreWithoutAListBesideKeptFilesOnlyPutsThemBack) {
  folders.add_folder(store_path);
  folders.add_folder(kept_path);
  // Differs from the FRNTLINE.DAT in the simulator folder, so this copy is worth putting back, and
  // the absent list is reported as damage.
  folders.add_file(kept_path + "/FRNTLINE.DAT", "the front line before the add-on", 999);
  folders.add_file("sim/Tarnames.str", "the add-on's names");
  Store store(folders, folders, "sim");
  const Store::Plan plan = store.plan();
  EXPECT_EQ(plan.damage, "the list is missing");
  EXPECT_EQ(plan.put_back, 1);
  // Without a list nothing says what was brought, so Tarnames.str stays even though it isn't in
  // the start.
  EXPECT_EQ(plan.erase, 0);
  const Store::Outcome outcome = store.restore();
  EXPECT_EQ(outcome.put_back, 1);
  EXPECT_EQ(folders.file("sim/FRNTLINE.DAT"), (MemoryFile{"the front line before the add-on", 999}));
  EXPECT_TRUE(folders.file("sim/Tarnames.str"));
}

// One way to lose the kept copy of MyModel.flt, and the sentence that reports it.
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
  // After one set-up MyModel.flt is no longer in the simulator folder, because *.flt erased it, so
  // its kept copy is the only one and losing that is a true loss.
  run_all(folders, {set_up("03", 1, false)});
  GetParam().lose(folders);
  Store store(folders, folders, "sim");
  const Store::Plan plan = store.plan();
  const std::vector<ManifestEntry> list = list_of(folders);
  const int kept = static_cast<int>(std::count_if(list.begin(), list.end(), [](const ManifestEntry& entry) {
    return entry.kind == ManifestEntry::Kind::kept;
  }));
  EXPECT_EQ(plan.lost, std::vector<std::string>{GetParam().line});
  // One less than the list's kept entries: the plan leaves out what it already knows can't be put
  // back.
  EXPECT_EQ(plan.put_back, kept - 1);
  const Store::Outcome outcome = store.restore();
  EXPECT_EQ(outcome.failures, (std::vector<std::pair<std::string, std::string>>{}));
  EXPECT_EQ(outcome.put_back, kept - 1);
  EXPECT_EQ(outcome.erased, plan.erase);
  // No original is left to bring back, so the expected state drops the name. The loss is not among
  // the failures either: the plan reported it, and the store can go.
  start.erase("MyModel.flt");
  EXPECT_EQ(folders.files_in("sim"), start);
  EXPECT_FALSE(folders.has_folder(store_path));
}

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
                                 // The link has bytes behind it that could be copied, but they
                                 // come from somewhere else and must not be put back as the
                                 // player's file.
                                 folders.add_link(kept_path + "/MyModel.flt", false,
                                                  "a file outside the folder");
                               },
                               "The kept copy of MyModel.flt is not a plain file: it cannot be put back"}));

// Killed at every step of the runs, or with the power cut there, and then
// restored: the start state comes back.
TEST_F(RestoreTest, ARunKilledOrCutAtAnyStepCanBeRestored) {
  // Works on copies of the folders: this one runs to the end to count the steps, and each crash
  // below starts from the untouched layout.
  MemoryFolders counting = folders;
  run_all(counting, several_runs);
  const int steps = counting.steps_taken();
  // Guards the loops below, which would check little or nothing if the steps were no longer
  // counted.
  ASSERT_GT(steps, 40);
  for (int step = 0; step < steps; ++step) {
    for (bool power_cut : {false, true}) {
      MemoryFolders world = folders;
      world.crash_after(step);
      // Every step below the count has to end in Killed. A run that came through would mean that
      // the steps differ from one run to the next and that some point was not tested.
      EXPECT_THROW(run_all(world, several_runs), Killed);
      // A killed program leaves what it wrote in place; a power cut also loses what the store had
      // not flushed. Both have to be restored to the start without a failure.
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
  // The copy takes over the steps of the runs before it, so they are subtracted to get those of
  // the restore alone.
  const int steps = counting.steps_taken() - folders.steps_taken();
  ASSERT_GT(steps, 20);
  for (int step = 0; step < steps; ++step) {
    for (bool power_cut : {false, true}) {
      MemoryFolders world = folders;
      world.crash_after(step);
      EXPECT_THROW(restore(world), Killed);
      MemoryFolders after = power_cut ? world.power_cut() : world;
      // The end state is what counts: each original has to be found again wherever the first
      // restore had got to, in the store or already back in the folder.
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

// Has a small layout of its own, because lay_out adds both MainB.pic and mainb.PIC, which can't
// stand side by side in a folder that ignores letter case.
class FoldedRestoreTest : public ::testing::TestWithParam<FoldedRun> {};

TEST_P(FoldedRestoreTest, PutsEachFileBackUnderItsOwnSpelling) {
  MemoryFolders folders;
  // Switched on before the first file is added, so the folders ignore letter case for the whole
  // life of the files.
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
  // A run without effect would make the comparison with the start hold even if the restore did
  // nothing.
  ASSERT_NE(folders.files_in("sim"), start) << "the run changed nothing";
  Store store(folders, folders, "sim");
  const Store::Plan plan = store.plan();
  const Store::Outcome outcome = store.restore();
  EXPECT_EQ(outcome.failures, (std::vector<std::pair<std::string, std::string>>{}));
  EXPECT_EQ(outcome.put_back, plan.put_back);
  EXPECT_EQ(outcome.erased, plan.erase);
  // The names are compared by exact spelling, so psp09.tpc has to come back as such and not under
  // the add-on's PSP09.TPC. New.dat, which matches no original, has to be erased.
  EXPECT_EQ(folders.files_in("sim"), start);
  EXPECT_FALSE(folders.has_folder(store_path));
}

// The three runs reach the same names by different ways. In the last one *.tpc erases a file that
// already holds the add-on's bytes; it must not be kept as an original, or the restore would bring
// back the add-on's skin.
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
