/*
 * Checks on in-memory folders which names a command line is found to write or erase, and what
 * status and reason KeepingInterpreter gives when an ERASE leaves a file behind. Both parts start
 * from the layout that lay_out() builds. The first calls line_names() alone and runs nothing. The
 * second runs lines through the keep in front of interpreters that erase, fail, hide a failure or
 * do nothing, then reads failure_reason(), which speaks of the last line only.
 */
#include "store/keep.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "doubles/memory_folders.h"
#include "doubles/memory_interpreter.h"
#include "doubles/recording_interpreter.h"

namespace korvale {
namespace {

using testing::MemoryFolders;
using testing::MemoryInterpreter;
using testing::RecordingInterpreter;

// A simulator folder "sim" (two names that differ only in letter case, a
// hidden file) and an add-on "add".
void lay_out(MemoryFolders& folders) {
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

// The test framework builds this fixture anew for each test, so what one test erases is there
// again for the next.
class LineNamesTest : public ::testing::Test {
 protected:
  LineNamesTest() { lay_out(folders); }

  MemoryFolders folders;
};

struct TouchCase {
  // Only a label for failure messages; the line under test is `command`.
  const char* line;
  Command command;
  // False where line_names() must give std::nullopt; the two lists are then not compared.
  bool touches;
  std::vector<std::string> written;
  std::vector<std::string> erased;
};

TEST_F(LineNamesTest, TheNamesALineTouches) {
  // A pattern that matches nothing still touches, with both lists empty, while a missing folder
  // gives no names at all. A copy onto a file that is there takes that file's spelling
  // (Frntline.dat gives FRNTLINE.DAT); a new one keeps the line's spelling (Griddata.dat).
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
    // ASSERT, not EXPECT: names is dereferenced below, so a case that disagrees here must end the
    // test.
    ASSERT_EQ(names.has_value(), c.touches) << c.line;
    if (!names) continue;
    // The folder is that of the destination or the pattern, so it is "sim" for copies out of "add"
    // too.
    EXPECT_EQ(names->folder, "sim") << c.line;
    // Order counts, and so do duplicates: the two files of add\SP09\4 copied into one file must
    // give FRNTLINE.DAT once.
    EXPECT_EQ(names->written, c.written) << c.line;
    EXPECT_EQ(names->erased, c.erased) << c.line;
  }
}

/// Hands every line on and says it succeeded, as cmd.exe does for an ERASE
/// that leaves a read-only file.
class SaysSuccess : public Interpreter {
 public:
  explicit SaysSuccess(Interpreter& real) : real_(real) {}
  int execute(const Command& command) override {
    // The real status is dropped, so the keep can learn of a failure only by looking for the files
    // afterwards.
    real_.execute(command);
    return 0;
  }

 private:
  Interpreter& real_;
};

TEST(FailedEraseTest, AnEraseThatLeavesAFileItWasToEraseHasFailed) {
  struct Case {
    const char* what;
    Command line;
    const char* refusing;  // a file the erase cannot remove, if any
    bool says_success;
    int status;
    std::string reason;
  };
  // Where the reason comes from differs. With status 1 the keep returns at once and passes on the
  // interpreter's own "Access denied"; with status 0 it looks again and words "it is still there"
  // itself. The copy has no names to erase, so its status 0 stands although the replacement was
  // refused.
  const std::vector<Case> cases{
      {"every file erased", erase_command("sim\\*.flt"), nullptr, false, 0, ""},
      {"a file left, the interpreter says so", erase_command("sim\\*.flt"), "Readonly.flt", false, 1,
       "Cannot erase sim\\Readonly.flt: Access denied"},
      {"a file left, the interpreter says it succeeded", erase_command("sim\\*.flt"), "Readonly.flt", true, 1,
       "Cannot erase sim\\Readonly.flt: it is still there"},
      {"one name in another letter case left", erase_command("sim\\mainb.pic"), "mainb.PIC", true, 1,
       "Cannot erase sim\\mainb.PIC: it is still there"},
      {"a copy is no erase", copy_command("add\\Frntli03.dat", "sim\\Frntline.dat"), "FRNTLINE.DAT", true, 0,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // New folders for each case: the first one erases Readonly.flt, which later cases need.
    MemoryFolders fresh;
    lay_out(fresh);
    if (c.refusing != nullptr) {
      fresh.fail("erase_file", c.refusing, "Access denied");
      // Refused for both operations, so that one field serves the ERASE cases and the COPY case.
      fresh.fail("replace_whole", c.refusing, "Access denied");
    }
    MemoryInterpreter builtin(fresh);
    SaysSuccess says_success(builtin);
    // The cast gives both branches a common type; the two classes are otherwise unrelated to the
    // conditional.
    Interpreter& real = c.says_success ? static_cast<Interpreter&>(says_success) : builtin;
    // The keep looks names up in the same folders the interpreter changes, so its second look sees
    // what was really erased.
    KeepingInterpreter keeping(real, fresh, fresh);
    EXPECT_EQ(keeping.execute(c.line), c.status);
    EXPECT_EQ(keeping.failure_reason(), c.reason);
  }
}

TEST_F(LineNamesTest, AnEraseByAnInterpreterThatDoesNothingHasFailed) {
  RecordingInterpreter does_nothing;
  KeepingInterpreter keeping(does_nothing, folders, folders);
  EXPECT_EQ(keeping.execute(erase_command("sim\\P*.TPC")), 1);
  // Both P*.TPC files are left; the reason names the first in the order of the erased list.
  EXPECT_EQ(keeping.failure_reason(), "Cannot erase sim\\PHURR.TPC: it is still there");
  EXPECT_EQ(keeping.execute(erase_command("sim\\*.xyz")), 0)
      << "a pattern that matches nothing erases nothing";
  // The reason of the failed line before must be gone: execute() clears it at its start.
  EXPECT_EQ(keeping.failure_reason(), "");
}

}  // namespace
}  // namespace korvale
