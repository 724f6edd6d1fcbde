/*
 * Checks what line_effects works out for COPY and ERASE lines, then what the built-in commands do
 * with such lines, over one folder tree held in memory. The first two tests are tables: each row
 * gives a command and the folder, files and refusal expected of it, and a shared helper compares
 * them field by field. The last test runs commands through an interpreter on the same tree and
 * makes chosen file operations fail. Its steps build on one another, since each command finds the
 * files as the previous one left them.
 */
#include "commands/line_effects.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands/builtin.h"
#include "doubles/memory_folders.h"
#include "doubles/memory_interpreter.h"

namespace korvale {
namespace {

using testing::MemoryFile;
using testing::MemoryFolders;
using Lines = std::vector<std::string>;

/// A simulator folder "sim" with two names that differ only in letter case
/// and a folder "Sub.dat", and an add-on "add".
class LineEffectsTest : public ::testing::Test {
 protected:
  LineEffectsTest() {
    // "sim/Sub.dat" is a folder with a file-like name, so an ERASE of it shows that the folder
    // itself decides the outcome and not the look of its name.
    for (const char* folder : {"sim", "sim/Sub.dat", "add", "add/Common", "add/Empty"})
      folders.add_folder(folder);
    for (const char* file :
         {"sim/FRNTLINE.DAT", "sim/MainB.pic", "sim/mainb.PIC", "sim/Old.dat", "sim/Sub.dat/inner.dat",
          "add/Frntli03.dat", "add/Common/A.dat", "add/Common/b.TXT", "add/Common/mainb.pic"}) {
      // The bytes spell the file's own path, so a copy shows which file it came from. Paths under
      // "sim" start with 's' and get mode 0640, those under "add" get 0600; the differing modes
      // tell whether a copy kept the mode of the file it replaced.
      folders.add_file(file, std::string("bytes of ") + file, 1000, file[0] == 's' ? 0640 : 0600);
    }
  }

  MemoryFolders folders;
};

/// Each file of the effects: "read -> landing [shown]" for a copy, "name
/// [shown]" for an erase.
Lines described(const LineEffects& effects) {
  // The lists keep the order line_effects gave them, so a table row checks the order of the files
  // as well as their names.
  Lines lines;
  for (const FileCopy& file : effects.copies) {
    lines.push_back(file.folder + "/" + file.name + " -> " + file.landing + " [" + file.shown + "]");
  }
  // An erased file has no folder of its own, because every one lies in the folder of the effects,
  // which is compared separately.
  for (const ErasedFile& file : effects.erased) lines.push_back(file.name + " [" + file.shown + "]");
  return lines;
}

// A row for a line that is carried out stops after its files, and the defaults then expect no
// refusal. The status counts only beside a refusal; 1 is the usual one, and an ERASE that finds
// nothing sets 0.
struct Case {
  const char* what;
  Command command;
  /// The folder the line changes; none when it reaches none.
  std::optional<std::string> folder;
  Lines files;
  /// The built-in's refusal; none when it carries the line out.
  std::optional<std::string> refusal = std::nullopt;
  int status = 1;
};

void expect_effects(const Case& c, NameLookup& names) {
  // Adds the row's description to a failure, as all rows run through the same checks.
  SCOPED_TRACE(c.what);
  const LineEffects effects = line_effects(c.command, names);
  EXPECT_EQ(effects.folder, c.folder);
  EXPECT_EQ(described(effects), c.files);
  // This has to be an ASSERT: the checks below read both refusals, which is valid only when both
  // or neither are set. It leaves this helper alone, so the remaining rows still run.
  ASSERT_EQ(effects.refusal.has_value(), c.refusal.has_value());
  if (!effects.refusal) return;
  EXPECT_EQ(effects.refusal->message, *c.refusal);
  EXPECT_EQ(effects.refusal->status, c.status);
}

TEST_F(LineEffectsTest, WhatACopyReadsAndWhereEachFileLands) {
  // In "shown", a file found through a pattern or folder has the folder as typed and its own name,
  // while a file named outright stays as typed: "add\FRNTLI03.DAT" reads Frntli03.dat. For
  // landings, mainb.pic matches neither sim/MainB.pic nor sim/mainb.PIC exactly, and the first of
  // the two is expected. A refused line still lists its files when both folders exist and the
  // source names some; otherwise folder and files are both empty.
  const Case cases[] = {
      {"a pattern into a folder: a file lands on its letter-case twin",
       copy_command("add\\Common\\*.*", "sim"),
       "sim",
       {"add/Common/A.dat -> A.dat [add\\Common\\A.dat]", "add/Common/b.TXT -> b.TXT [add\\Common\\b.TXT]",
        "add/Common/mainb.pic -> MainB.pic [add\\Common\\mainb.pic]"}},
      {"a folder into a pattern",
       copy_command("add\\Common", "sim\\*.*"),
       "sim",
       {"add/Common/A.dat -> A.dat [add\\Common\\A.dat]", "add/Common/b.TXT -> b.TXT [add\\Common\\b.TXT]",
        "add/Common/mainb.pic -> MainB.pic [add\\Common\\mainb.pic]"}},
      {"a folder written with its separator",
       copy_command("add\\Common\\", "sim\\"),
       "sim",
       {"add/Common/A.dat -> A.dat [add\\Common\\A.dat]", "add/Common/b.TXT -> b.TXT [add\\Common\\b.TXT]",
        "add/Common/mainb.pic -> MainB.pic [add\\Common\\mainb.pic]"}},
      {"a file onto a file of another letter case",
       copy_command("add\\Frntli03.dat", "sim\\Frntline.dat"),
       "sim",
       {"add/Frntli03.dat -> FRNTLINE.DAT [add\\Frntli03.dat]"}},
      {"a file to a new name",
       copy_command("add\\FRNTLI03.DAT", "sim\\Griddata.dat"),
       "sim",
       {"add/Frntli03.dat -> Griddata.dat [add\\FRNTLI03.DAT]"}},
      {"a pattern of one file to a name",
       copy_command("add\\Common\\A*.*", "sim\\One.dat"),
       "sim",
       {"add/Common/A.dat -> One.dat [add\\Common\\A.dat]"}},
      {"several files into one: named all the same",
       copy_command("add\\Common\\*.*", "sim\\All.dat"),
       "sim",
       {"add/Common/A.dat -> All.dat [add\\Common\\A.dat]",
        "add/Common/b.TXT -> All.dat [add\\Common\\b.TXT]",
        "add/Common/mainb.pic -> All.dat [add\\Common\\mainb.pic]"},
       "Cannot copy several files into one file - sim\\All.dat"},
      {"a file onto itself",
       copy_command("sim\\old.DAT", "sim\\OLD.dat"),
       "sim",
       {"sim/Old.dat -> Old.dat [sim\\old.DAT]"},
       "File cannot be copied onto itself - sim\\old.DAT"},
      {"a folder onto itself",
       copy_command("sim\\*.pic", "sim"),
       "sim",
       {"sim/MainB.pic -> MainB.pic [sim\\MainB.pic]", "sim/mainb.PIC -> mainb.PIC [sim\\mainb.PIC]"},
       "File cannot be copied onto itself - sim\\*.pic"},
      {"no source folder",
       copy_command("nowhere\\x.dat", "sim"),
       std::nullopt,
       {},
       "Path not found - nowhere\\x.dat"},
      {"no source file",
       copy_command("add\\Nope.dat", "sim"),
       std::nullopt,
       {},
       "File not found - add\\Nope.dat"},
      {"a pattern that matches nothing",
       copy_command("add\\Common\\*.zzz", "sim"),
       std::nullopt,
       {},
       "File not found - add\\Common\\*.zzz"},
      {"an empty folder", copy_command("add\\Empty", "sim"), std::nullopt, {}, "File not found - add\\Empty"},
      {"no destination folder",
       copy_command("add\\Frntli03.dat", "nowhere\\x.dat"),
       std::nullopt,
       {},
       "Path not found - nowhere\\x.dat"},
  };
  for (const Case& c : cases) expect_effects(c, folders);
}

TEST_F(LineEffectsTest, WhatAnEraseRemoves) {
  // Unlike a COPY without a source file, an ERASE that matches nothing still reports its folder,
  // and its refusal has status 0. A plain name shows the first twin as typed and the further one
  // by its own name: "sim\MAINB.PIC" gives that text for MainB.pic, then "sim\mainb.PIC". For a
  // folder, the reported folder is the erased one itself, "sim/Sub.dat", not its parent.
  const Case cases[] = {
      {"a pattern",
       erase_command("sim\\*.PIC"),
       "sim",
       {"MainB.pic [sim\\MainB.pic]", "mainb.PIC [sim\\mainb.PIC]"}},
      {"a plain name: every letter-case twin",
       erase_command("sim\\MAINB.PIC"),
       "sim",
       {"MainB.pic [sim\\MAINB.PIC]", "mainb.PIC [sim\\mainb.PIC]"}},
      {"a plain name of one file", erase_command("sim\\old.dat"), "sim", {"Old.dat [sim\\old.dat]"}},
      {"nothing of that name",
       erase_command("sim\\Nope.dat"),
       "sim",
       {},
       "File not found - sim\\Nope.dat",
       0},
      {"a pattern that matches nothing",
       erase_command("sim\\*.zzz"),
       "sim",
       {},
       "File not found - sim\\*.zzz",
       0},
      {"a folder: its files named, the folder refused",
       erase_command("sim\\Sub.dat"),
       "sim/Sub.dat",
       {"inner.dat [sim\\Sub.dat\\inner.dat]"},
       "Cannot erase sim\\Sub.dat: " + std::string(std::strerror(EISDIR))},
      {"no such folder", erase_command("nowhere\\*.*"), std::nullopt, {}, "Path not found - nowhere\\*.*"},
  };
  for (const Case& c : cases) expect_effects(c, folders);
}

// The built-in commands over folders in memory, as the tests of the keep and
// restore run them.
TEST_F(LineEffectsTest, TheBuiltInCarriesThemOutAndGoesOnPastAFailedFile) {
  // The interpreter works on the fixture's own folders, so its changes can be read back from
  // there.
  testing::MemoryInterpreter builtin(folders);
  // Taken before the two refused lines, to show that neither changes a file.
  const std::map<std::string, MemoryFile> before = folders.files_in("sim");
  EXPECT_EQ(builtin.execute(copy_command("add\\Common\\*.*", "sim\\All.dat")), 1);
  EXPECT_EQ(builtin.execute(erase_command("sim\\Sub.dat")), 1);
  EXPECT_EQ(builtin.failure_reason(), "Cannot erase sim\\Sub.dat: Is a directory");
  EXPECT_EQ(folders.files_in("sim"), before) << "a refused line changed something";
  EXPECT_EQ(folders.files_in("sim/Sub.dat").size(), 1u);

  // Drops the messages of the refused lines, so that the list compared further down holds only
  // those of the next three commands.
  builtin.said.clear();
  // b.TXT is the second of three files, so the copy of mainb.pic after it shows that the command
  // goes on past a failure. The status is 1 all the same.
  folders.fail("replace_whole", "b.TXT", "No space left on device");
  EXPECT_EQ(builtin.execute(copy_command("add\\Common\\*.*", "sim")), 1);
  EXPECT_EQ(builtin.failure_reason(), "Cannot copy add\\Common\\b.TXT: No space left on device");
  // The copy over "MainB.pic" has the add-on's bytes and the replaced file's mode.
  EXPECT_EQ(folders.file("sim/MainB.pic"), (MemoryFile{"bytes of add/Common/mainb.pic", 1000, 0640}));
  // Only the first twin fails to go. The other, mainb.PIC, must still be erased, which the checks
  // below confirm.
  folders.fail("erase_file", "MainB.pic", "Permission denied");
  EXPECT_EQ(builtin.execute(erase_command("sim\\mainb.pic")), 1);
  folders.stop_failing();
  EXPECT_EQ(builtin.execute(erase_command("sim\\Nope.dat")), 0);
  // The reason belongs to the last command alone: the failed ERASE before it leaves nothing
  // behind. The "File not found" text is still said, as the next check shows.
  EXPECT_EQ(builtin.failure_reason(), "") << "an ERASE that matches nothing is no failure";
  EXPECT_EQ(builtin.said,
            (Lines{"Cannot copy add\\Common\\b.TXT: No space left on device",
                   "Cannot erase sim\\mainb.pic: Permission denied", "File not found - sim\\Nope.dat"}));
  // A.dat is new in "sim", so it equals its source in full, mode included, whereas the copy over
  // MainB.pic kept mode 0640.
  EXPECT_EQ(folders.file("sim/A.dat"), folders.file("add/Common/A.dat"));
  EXPECT_FALSE(folders.file("sim/b.TXT"));
  EXPECT_TRUE(folders.file("sim/MainB.pic"));
  EXPECT_FALSE(folders.file("sim/mainb.PIC"));
  // Files that fail for one cause are one row with their count; another cause is a row of its own.
  folders.fail("replace_whole", "A.dat", "Permission denied");
  folders.fail("replace_whole", "b.TXT", "Permission denied");
  // The failure is set on the landing name, MainB.pic, but the message names the source as the
  // line reaches it, mainb.pic.
  folders.fail("replace_whole", "MainB.pic", "No space left on device");
  EXPECT_EQ(builtin.execute(copy_command("add\\Common\\*.*", "sim")), 1);
  EXPECT_EQ(builtin.failure_reason(),
            "Cannot copy 2 files: Permission denied\nCannot copy add\\Common\\mainb.pic: No space left on device");
  folders.stop_failing();
}

}  // namespace
}  // namespace korvale
