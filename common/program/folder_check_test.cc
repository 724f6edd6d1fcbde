#include "program/folder_check.h"

#include <gtest/gtest.h>

#include "base/temporary_name.h"
#include "doubles/memory_folders.h"
#include "support/expect_fatal.h"

namespace korvale {
namespace {

TEST(FolderCheck, SaysWhyTheSimulatorFolderCannotBeWrittenAndLeavesNothing) {
  struct Case {
    const char* name;
    const char* operation;  // the step that fails, or none
    const char* folder;
    const char* message;  // empty: the folder can be written
  };
  const Case cases[] = {
      {"writable", nullptr, "C:\\EAW\\", ""},
      {"no new file", "write_text", "C:\\EAW\\",
       "The simulator folder cannot be written: Permission denied."},
      {"no erase", "erase", "C:\\EAW\\",
       "The simulator folder cannot be written: Permission denied."},
      {"no folder", nullptr, "C:\\NONE\\",
       "The simulator folder cannot be written: it is not a folder."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::MemoryFolders folders;
    folders.add_folder("C:/EAW");
    folders.add_file("C:/EAW/EAW.exe", "the simulator");
    if (c.operation != nullptr) folders.fail(c.operation, temporary_name(0, 0), "Permission denied");
    FolderFiles files{folders, folders};
    if (*c.message == '\0') {
      EXPECT_NO_THROW(check_folder_writable(files, host_folder(folders, c.folder)));
    } else {
      EXPECT_TRUE(testing::throws_fatal([&] { check_folder_writable(files, host_folder(folders, c.folder)); },
                                        c.message, "Nothing was changed."));
    }
    if (c.operation == nullptr || std::string(c.operation) != "erase") {
      EXPECT_EQ(folders.files_in("C:/EAW").size(), 1u) << "the probe was left behind";
    }
  }
}

}  // namespace
}  // namespace korvale
