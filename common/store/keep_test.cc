#include "keep.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "memory_folders.h"

namespace korvale {
namespace {

using testing::MemoryFolders;

// A simulator folder "sim" (two names that differ only in letter case, a
// hidden file) and an add-on "add".
class LineNamesTest : public ::testing::Test {
 protected:
  LineNamesTest() {
    for (const char* folder : {"sim", "add", "add/HURR", "add/HURR/1", "add/SP09", "add/SP09/4"}) {
      folders.add_folder(folder);
    }
    for (const char* name :
         {"sim/FRNTLINE.DAT", "sim/MainB.pic", "sim/mainb.PIC", "sim/PSTUKA.TPC", "sim/PHURR.TPC",
          "sim/pspit.3dz", "sim/MyModel.flt", "sim/.Hidden.flt", "sim/Readonly.flt", "add/Frntli03.dat",
          "add/HURR/1/PHURR.TPC", "add/SP09/4/PSP09.TPC", "add/SP09/4/SP09_Nose.TPC"}) {
      folders.add_file(name, name);
    }
  }

  MemoryFolders folders;
};

struct TouchCase {
  const char* line;
  Command command;
  bool touches;
  std::vector<std::string> written;
  std::vector<std::string> erased;
};

TEST_F(LineNamesTest, TheNamesALineTouches) {
  const std::vector<TouchCase> cases{
      {"pattern", erase_command("sim\\P*.TPC"), true, {}, {"PHURR.TPC", "PSTUKA.TPC"}},
      {"plain name, both letter cases",
       erase_command("sim\\MAINB.PIC"),
       true,
       {},
       {"MainB.pic", "mainb.PIC"}},
      {"dot files too",
       erase_command("sim\\*.flt"),
       true,
       {},
       {".Hidden.flt", "MyModel.flt", "Readonly.flt"}},
      {"nothing there", erase_command("sim\\Nothing.dat"), true, {}, {}},
      {"no such folder", erase_command("nowhere\\*.*"), false, {}, {}},
      {"into a folder", copy_command("add\\SP09\\4\\*.*", "sim"), true, {"PSP09.TPC", "SP09_Nose.TPC"}, {}},
      {"into a pattern",
       copy_command("add\\SP09\\4\\*.*", "sim\\*.*"),
       true,
       {"PSP09.TPC", "SP09_Nose.TPC"},
       {}},
      {"a folder as source", copy_command("add\\HURR\\1", "sim"), true, {"PHURR.TPC"}, {}},
      {"to a file", copy_command("add\\Frntli03.dat", "sim\\Frntline.dat"), true, {"FRNTLINE.DAT"}, {}},
      {"to a new file", copy_command("add\\Frntli03.dat", "sim\\Griddata.dat"), true, {"Griddata.dat"}, {}},
      {"several files into one, as an interpreter that joins them writes it",
       copy_command("add\\SP09\\4\\*.*", "sim\\Frntline.dat"),
       true,
       {"FRNTLINE.DAT"},
       {}},
      {"no source file", copy_command("add\\Frntli99.dat", "sim\\Frntline.dat"), false, {}, {}},
      {"no source match", copy_command("add\\HURR\\1\\*.pic", "sim"), false, {}, {}},
      {"no destination folder", copy_command("add\\Frntli03.dat", "nowhere\\Frntline.dat"), false, {}, {}},
  };
  for (const TouchCase& c : cases) {
    const std::optional<LineNames> names = line_names(c.command, folders);
    ASSERT_EQ(names.has_value(), c.touches) << c.line;
    if (!names) continue;
    EXPECT_EQ(names->folder, "sim") << c.line;
    EXPECT_EQ(names->written, c.written) << c.line;
    EXPECT_EQ(names->erased, c.erased) << c.line;
  }
}

}  // namespace
}  // namespace korvale
