/*
 * Drives the keep through whole command lines in an in-memory world and checks the store before,
 * between and after them. A KeepingInterpreter keeps what a line is about to change, then passes
 * the line to a MemoryInterpreter, whose before_line hook sees the folders between those two
 * moments. The fixture's start holds the simulator folder as it was at first, and the kept copies
 * are compared with it. The folders' log gives the order of the store's writes, and fail() makes
 * one chosen step fail, to show that the line then does not run.
 */
#include "store/store_test_world.h"

#include <gtest/gtest.h>

namespace korvale {
namespace {

/// The names of the simulator folder that a line will change, worked out
/// from the files there with the commands' own name rules.
std::set<std::string> changed_by(const MemoryFolders& folders, const Command& line) {
  std::set<std::string> names;
  std::string operand = line.verb == Command::Verb::erase ? line.source : line.destination;
  // Without a backslash rfind gives npos, and npos + 1 wraps to 0, so the operand "sim" stays
  // whole, while "sim\Tarnames.STR" gives "Tarnames.STR".
  const std::string last = operand.substr(operand.rfind('\\') + 1);
  const Files present = folders.files_in("sim");
  if (line.verb == Command::Verb::erase) {
    // An erase can only change files that are there, so the pattern is matched against the present
    // names. They go in as folded keys, the form that folded_names gives for the list.
    for (const auto& [name, file] : present) {
      if (matches_dos_pattern(name, last)) names.insert(MemoryFolders().key(name));
    }
    return names;
  }
  // A copy to the folder itself or to *.* takes its names from the source side: "add\Common\*.*"
  // is cut to "add\Common", then turned into "add/Common" for files_in.
  if (operand == "sim" || last == "*.*") {
    std::string source = line.source.substr(0, line.source.rfind('\\'));
    for (char& c : source) c = c == '\\' ? '/' : c;
    for (const auto& [name, file] : folders.files_in(source)) names.insert(MemoryFolders().key(name));
    return names;
  }
  names.insert(MemoryFolders().key(last));
  return names;
}

TEST_F(KeepTest, EveryChangedOriginalIsKeptAndEveryNewNameNoted) {
  run_all(folders, several_runs);
  const Files now = folders.files_in("sim");
  const std::vector<ManifestEntry> list = list_of(folders);
  const Files kept = folders.files_in(kept_path);
  std::set<std::string> kept_names;
  std::set<std::string> brought;
  // The two kinds are held apart because a changed original must be listed as kept, while a name
  // that was not there at the start must be listed as brought.
  for (const ManifestEntry& entry : list) {
    (entry.kind == ManifestEntry::Kind::kept ? kept_names : brought).insert(entry.name);
  }
  for (const auto& [name, file] : start) {
    const auto after = now.find(name);
    // A file that is still the same needs no kept copy. One that was erased or differs in any way
    // goes on to the checks below.
    if (after != now.end() && after->second == file) continue;
    // Stops the test here when the copy is missing, since at() on the next line would throw.
    ASSERT_EQ(kept.count(name), 1u) << name << " changed but was not kept";
    EXPECT_EQ(kept.at(name), file) << name << ": not the original bytes, time and mode";
    EXPECT_EQ(kept_names.count(name), 1u) << name;
  }
  // The plain-name ERASE of "MainB.pic" takes its twin "mainb.PIC" too:
  // kept under its own name.
  EXPECT_EQ(kept.count("mainb.PIC"), 1u);
  // The loop shows that no changed original is missing from the store; equal sizes also rule out
  // extra files there.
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
    // Worked out from the live folders before the line runs, while the files that an erase pattern
    // matches are still there.
    const std::set<std::string> changed = changed_by(folders, line);
    // The lines' own changes are taken to last at once, what the store
    // writes only once flushed: the worst case for the store.
    const MemoryFolders after_cut = folders.power_cut();
    // The list is read from the folders as the power cut leaves them, so an entry that was written
    // but not flushed does not count as known.
    const std::vector<ManifestEntry> list = list_of(after_cut);
    const std::set<std::string> known = folded_names(list);
    for (const std::string& name : changed) EXPECT_EQ(known.count(name), 1u) << line.line() << ": " << name;
    for (const ManifestEntry& entry : list) {
      // A brought entry only notes a name and has no copy in the store to compare.
      if (entry.kind != ManifestEntry::Kind::kept) continue;
      const std::optional<MemoryFile> kept = after_cut.file(kept_path + "/" + entry.name);
      ASSERT_TRUE(kept) << entry.name;
      EXPECT_EQ(*kept, start.at(entry.name)) << entry.name << " is not whole after a power cut";
    }
    ++checked;
  };
  run_all(folders, interpreter, several_runs);
  // The checks sit in a callback, so the test would pass unseen if it never ran. The sum, 54,
  // proves that it ran for the expected number of lines.
  EXPECT_EQ(checked, 15 + 16 + 4 + 4 + 15);
}

TEST_F(KeepTest, AKnownNameIsNeverKeptAgainInAnyLetterCase) {
  run_all(folders, {set_up("03", 1, false)});
  const Files kept = folders.files_in(kept_path);
  const std::vector<ManifestEntry> list = list_of(folders);
  // These lines name known files in other letter cases. Were one taken for a new name, the
  // add-on's version now in the folder would be kept as if it were the original.
  run_all(folders, {{copy_command("add\\Frntli13.dat", "sim\\frntline.DAT"),
                     copy_command("add\\Frntli13.dat", "sim\\Tarnames.STR"),
                     erase_command("sim\\frntline.dat"), erase_command("sim\\MAINB.pic")},
                    set_up("13", 2, true)});
  EXPECT_EQ(folders.files_in(kept_path), kept);
  const std::vector<ManifestEntry> later = list_of(folders);
  // std::equal reads as many entries from the later list as the earlier one has, so the later must
  // not be shorter. New entries may follow, but the old ones stay in place and order.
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
  // Copies the log just before the line runs, so what is compared below is the work done ahead of
  // it.
  interpreter.before_line = [&](const Command&) { log_at_line = folders.log; };
  KeepingInterpreter keeping(interpreter, folders, folders);
  keeping.execute(erase_command("sim\\*.flt"));
  // The single flush comes before the replace: the copies and the new list must last before the
  // list takes its final name, or a power cut could leave a list naming copies that are not whole.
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
                // Where the copies of the lines are written.
                "make_folder sim/Korvale originals/copying",
            }));
  // A line that only brings names writes the list, with one flush.
  folders.log.clear();
  // TargDunk.dat is new to the simulator folder, so there is nothing to copy, and the store's
  // folders stand already from the line before.
  keeping.execute(copy_command("add\\Common\\TargDunk.dat", "sim\\TargDunk.dat"));
  EXPECT_EQ(log_at_line,
            (std::vector<std::string>{
                "write_text sim/Korvale originals/manifest.new",
                "flush sim",
                "replace sim/Korvale originals/manifest.new -> sim/Korvale originals/manifest.txt",
            }));
  EXPECT_EQ(list_of(folders).back(), (ManifestEntry{ManifestEntry::Kind::brought, "TargDunk.dat"}));
}

// One step of a keep that is made to fail: the operation, the name it fails on, and the cause
// expected in the error.
struct FailedKeep {
  const char* operation;
  const char* name;
  const char* cause;
};

// GoogleTest finds this by the parameter's type and prints it for a failing case, in place of the
// raw bytes of the struct.
void PrintTo(const FailedKeep& step, std::ostream* out) { *out << step.operation << " of " << step.name; }

class FailedKeepTest : public KeepTest, public ::testing::WithParamInterface<FailedKeep> {};

TEST_P(FailedKeepTest, StopsBeforeItsLineWithTheFolderUnchanged) {
  MemoryInterpreter interpreter(folders);
  // An earlier run kept a file and noted a brought one: they stay.
  run_all(folders, interpreter,
          {{copy_command("add\\Tarnames.str", "sim\\Tarnames.str"), erase_command("sim\\Hngr*.mpc")}});
  const Files before = folders.files_in("sim");
  const std::optional<MemoryFile> list_before = folders.file(store_path + "/manifest.txt");
  const Files kept_before = folders.files_in(kept_path);
  ASSERT_EQ(kept_before.size(), 1u);
  // Forgets the lines of the earlier run, so that an empty list below means that the erase did not
  // run.
  interpreter.lines.clear();
  folders.fail(GetParam().operation, GetParam().name, "No space left on device");

  KeepingInterpreter keeping(interpreter, folders, folders);
  EXPECT_TRUE(throws_fatal([&] { keeping.execute(erase_command("sim\\*.flt")); },
                           "The simulator's own files could not be kept", GetParam().cause));
  EXPECT_EQ(interpreter.lines, std::vector<std::string>{}) << "the line ran";
  EXPECT_EQ(folders.files_in("sim"), before);
  EXPECT_EQ(folders.file(store_path + "/manifest.txt"), list_before);
  // In the Readonly.flt case .Hidden.flt and MyModel.flt are already copied when the failure
  // comes. Both copies must go again, while the one file of the earlier run stays.
  EXPECT_EQ(folders.files_in(kept_path), kept_before) << "half a keep is left, or another run's is gone";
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
  // The folder is what fails, but the error names the first file that the keep would have listed.
  EXPECT_TRUE(throws_fatal([&] { keeping.execute(erase_command("sim\\P*.TPC")); },
                           "The simulator's own files could not be kept",
                           "PHURR.TPC: Read-only file system"));
  EXPECT_EQ(interpreter.lines, std::vector<std::string>{});
  EXPECT_EQ(folders.files_in("sim"), start);
  EXPECT_FALSE(folders.has_folder(store_path));
}

TEST_F(KeepTest, AFailedFirstKeepLeavesNoStore) {
  // PHURR.TPC comes before this file, so a copy and the new folders are there to undo. This keep
  // made the store, so the folders go too.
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
  MemoryInterpreter interpreter(folders);
  run_all(folders, interpreter, {{erase_command("sim\\Hngr*.mpc")}});
  interpreter.lines.clear();
  // Unlike a failing "replace", this fails once the list has its final name. Erasing the copies
  // now would leave entries without their files.
  folders.fail("replace_flush", "Korvale originals", "Input/output error");
  KeepingInterpreter keeping(interpreter, folders, folders);
  EXPECT_TRUE(throws_fatal([&] { keeping.execute(erase_command("sim\\*.flt")); },
                           "The simulator's own files could not be kept",
                           "Korvale originals\\manifest.txt: Input/output error"));
  EXPECT_EQ(interpreter.lines, std::vector<std::string>{}) << "the line ran";
  const std::vector<ManifestEntry> list = list_of(folders);
  // One file from the Hngr erase and three .flt files.
  ASSERT_EQ(list.size(), 4u);
  for (const ManifestEntry& entry : list) {
    EXPECT_EQ(folders.file(kept_path + "/" + entry.name), start.at(entry.name)) << entry.name;
  }
  EXPECT_EQ(folders.files_in(kept_path).size(), 4u);
  // The same run goes on knowing them: nothing is kept twice.
  folders.stop_failing();
  folders.log.clear();
  // The same KeepingInterpreter must hold the new entries although its keep threw, or it would
  // copy the three files again.
  keeping.execute(erase_command("sim\\*.flt"));
  EXPECT_EQ(folders.log, std::vector<std::string>{});
}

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

// Each file is read once while it is unchanged: a later run reads no file of
// the add-on or of the simulator folder that an earlier run read or wrote.
TEST_F(KeepTest, ALaterRunReadsNoFileItKnowsByItsIdentity) {
  MemoryInterpreter interpreter(folders);
  // Each call builds a new KeepingInterpreter, so what a later run knows of the files must come
  // from what the earlier one left in the folders.
  const auto run_and_finish = [&](const std::vector<Command>& lines) {
    KeepingInterpreter keeping(interpreter, folders, folders);
    for (const Command& line : lines) keeping.execute(line);
    keeping.finish();
  };
  run_and_finish(set_up("03", 1, false));
  const int first = folders.digests_of("add/Frntli03.dat") + folders.digests_of("sim/Frntline.dat");
  // Guards the comparison below, which would also hold if no file were ever read.
  EXPECT_GT(first, 0);
  run_and_finish(set_up("03", 1, false));
  EXPECT_EQ(folders.digests_of("add/Frntli03.dat") + folders.digests_of("sim/Frntline.dat"), first);
  // A file changed since is read again.
  folders.add_file("add/Frntli03.dat", "a new front line of day 03", 1);
  run_and_finish(set_up("03", 1, false));
  // One read for the first version and one for the changed one; the second run added none.
  EXPECT_EQ(folders.digests_of("add/Frntli03.dat"), 2);
}

}  // namespace
}  // namespace korvale
