#pragma once

// The world of the store tests: a simulator folder as a player has it, an
// add-on, the lines of its runs, and what the tests read back of the store.

#include "base/digest.h"
#include "store/store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/dos_names.h"
#include "base/fatal_error.h"
#include "doubles/memory_folders.h"
#include "doubles/memory_interpreter.h"
#include "records/manifest.h"
#include "store/keep.h"
#include "support/expect_fatal.h"

namespace korvale {

using testing::Killed;
using testing::MemoryFile;
using testing::MemoryFolders;
using testing::MemoryInterpreter;
using testing::throws_fatal;
using Files = std::map<std::string, MemoryFile>;
using Run = std::vector<Command>;

inline const std::string store_path = "sim/Korvale originals";
inline const std::string kept_path = store_path + "/files";

// A simulator folder "sim" as a player has it (names of other letter case,
// two names that differ only in letter case, the player's own flight models,
// a read-only one and a hidden one), and an add-on "add".
inline void lay_out(MemoryFolders& folders) {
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
inline Run set_up(const std::string& day, int hurricane_set, bool dunkirk) {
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

inline Run campaign_mission() {
  return {erase_command("sim\\P*.TPC"), erase_command("sim\\P*.3DZ"),
          copy_command("add\\HURR\\2\\*.*", "sim"), copy_command("add\\SP09\\1\\*.*", "sim")};
}

inline const std::vector<Run> several_runs{set_up("03", 1, false), set_up("13", 2, true), campaign_mission(),
                                    campaign_mission(), set_up("03", 1, false)};

/// Each run as a program runs it: its own keeping interpreter, which reads
/// the store afresh.
inline void run_all(MemoryFolders& folders, MemoryInterpreter& interpreter, const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    KeepingInterpreter keeping(interpreter, folders, folders);
    for (const Command& line : run) keeping.execute(line);
  }
}

inline void run_all(MemoryFolders& folders, const std::vector<Run>& runs) {
  MemoryInterpreter interpreter(folders);
  run_all(folders, interpreter, runs);
}

inline Store::Outcome restore(MemoryFolders& folders) {
  Store store(folders, folders, "sim");
  return store.restore();
}

inline std::vector<ManifestEntry> list_of(const MemoryFolders& folders) {
  const std::optional<MemoryFile> list = folders.file(store_path + "/manifest.txt");
  if (!list) return {};
  const ParsedManifest parsed = parse_manifest(list->bytes);
  EXPECT_EQ(parsed.damaged_line, 0);
  return parsed.entries;
}

inline std::set<std::string> folded_names(const std::vector<ManifestEntry>& entries) {
  std::set<std::string> names;
  for (const ManifestEntry& entry : entries) names.insert(MemoryFolders().key(entry.name));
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

/// Longer than any slack for a file system's times.
inline constexpr long long hours = 3LL * 3600 * 1000000000;

class RestoreTest : public KeepTest {
 protected:
  void expect_start_state(const MemoryFolders& after, const std::string& when) {
    EXPECT_EQ(after.files_in("sim"), start) << when;
    EXPECT_FALSE(after.has_folder(store_path)) << when << ": the store is still there";
  }
};

}  // namespace korvale
