/*
 * Runs the three folder checks against folders held in memory, so that a failing step or a missing
 * folder can be laid out at will. Each test walks a table of cases, builds fresh folders or shares
 * one layout, and expects either no error or an exact message and cause. The first two also count
 * the files in the simulator folder, to show that a check leaves nothing behind.
 */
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
      {"no erase", "erase", "C:\\EAW\\", "The simulator folder cannot be written: Permission denied."},
      {"no folder", nullptr, "C:\\NONE\\", "The simulator folder cannot be written: it is not a folder."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::MemoryFolders folders;
    folders.add_folder("C:/EAW");
    folders.add_file("C:/EAW/EAW.exe", "the simulator");
    // The failure is tied to temporary_name(0, 0), the very name check_folder_writable probes
    // with; another name there would leave the failing cases passing the check.
    if (c.operation != nullptr) folders.fail(c.operation, temporary_name(0, 0), "Permission denied");
    // The same object serves as both parts, so the lookup and the store see one set of files.
    FolderFiles files{folders, folders};
    if (*c.message == '\0') {
      EXPECT_NO_THROW(check_folder_writable(files, host_folder(folders, c.folder)));
    } else {
      EXPECT_TRUE(testing::throws_fatal([&] { check_folder_writable(files, host_folder(folders, c.folder)); },
                                        c.message, "Nothing was changed."));
    }
    // When erasing fails the probe may stay, so the count is skipped. Otherwise only EAW.exe may
    // be left, also when the folder asked for was another one. The null test comes first because a
    // std::string cannot be built from a null pointer.
    if (c.operation == nullptr || std::string(c.operation) != "erase") {
      EXPECT_EQ(folders.files_in("C:/EAW").size(), 1u) << "the probe was left behind";
    }
  }
}

// A folder is the simulator's when it holds EAW.EXE in any letter case, as
// a file; nothing of the folder changes either way.
TEST(FolderCheck, TheSimulatorFolderHoldsEawExeInAnyLetterCase) {
  struct Case {
    const char* name;
    const char* file;    // laid out in the folder, or none
    const char* folder;  // laid out in the folder, or none
    bool found;
  };
  const Case cases[] = {
      {"as Windows names it", "EAW.EXE", nullptr, true},    {"in small letters", "eaw.exe", nullptr, true},
      {"in mixed letters", "Eaw.Exe", nullptr, true},       {"none", nullptr, nullptr, false},
      {"a folder of that name", nullptr, "EAW.EXE", false}, {"a longer name", "EAW.EXE.bak", nullptr, false},
      {"a shorter name", "EAW.EX", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::MemoryFolders folders;
    folders.add_folder("C:/EAW");
    if (c.file != nullptr) folders.add_file(std::string("C:/EAW/") + c.file, "the simulator");
    if (c.folder != nullptr) folders.add_folder(std::string("C:/EAW/") + c.folder);
    // Counted after the layout and before the check, as the number differs by case: 1 with a file
    // laid out, 0 with none or with only a folder.
    const std::size_t files_before = folders.files_in("C:/EAW").size();
    const auto check = [&] {
      check_simulator_program(folders, host_folder(folders, "C:\\EAW\\"), "C:\\EAW\\");
    };
    if (c.found) {
      EXPECT_NO_THROW(check());
    } else {
      EXPECT_TRUE(
          testing::throws_fatal(check, "There is no EAW.EXE (in any letter case) in the simulator folder",
                                "  C:\\EAW\\\n"
                                "ListOR.fil must name the folder of EAW first. Nothing was changed.\n"
                                "The README beside the programs says what to do when EAW has no EAW.EXE."));
    }
    EXPECT_EQ(folders.files_in("C:/EAW").size(), files_before);
  }
  // No folder there: the folder's own checks say so.
  testing::MemoryFolders folders;
  // Without a host the check returns before it looks for anything, so even these empty folders
  // give no error.
  EXPECT_NO_THROW(check_simulator_program(folders, std::nullopt, "C:\\NONE\\"));
}

// A dry run's listing goes only where the player names a file outside the
// folders that a dry run leaves untouched.
TEST(FolderCheck, TheListingGoesOutsideTheSimulatorSaveAndAddOnFolders) {
  struct Case {
    const char* listing;
    const char* why;  // empty: the place is taken
  };
  // C:\EAWX begins with the same letters as C:\EAW but is a folder of its own, so it is accepted.
  // C:\EAW itself matches as equal and C:\EAW\MAPS through the "/" after the name. The last three
  // are refused by what the lookup finds, before any folder is compared.
  const Case cases[] = {
      {"C:\\OUT\\listing.txt", ""},
      {"C:\\EAWX\\listing.txt", ""},
      {"C:\\EAW\\listing.txt", "It is inside the EAW folder, which a dry run leaves untouched."},
      {"C:\\EAW\\MAPS\\listing.txt", "It is inside the EAW folder, which a dry run leaves untouched."},
      {"C:\\SAVES\\listing.txt", "It is inside the save folder, which a dry run leaves untouched."},
      {"C:\\ADDON\\listing.txt", "It is inside the add-on folder, which a dry run leaves untouched."},
      {"C:\\NONE\\listing.txt", "Its folder is not there."},
      {"C:\\OUT", "It is a folder."},
      {"C:\\OUT\\*.txt", "A file name holds no *."},
  };
  // One layout serves every case, since listing_place only looks names up and writes nothing.
  // C:/NONE is left out on purpose, for the case of a missing folder.
  testing::MemoryFolders folders;
  for (const char* folder : {"C:/EAW", "C:/EAW/MAPS", "C:/EAWX", "C:/SAVES", "C:/ADDON", "C:/OUT"})
    folders.add_folder(folder);
  const Folders named{"C:\\EAW\\", "C:\\SAVES\\", "C:\\ADDON\\"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listing);
    if (*c.why == '\0') {
      const ListingPlace place = listing_place(folders, c.listing, named);
      EXPECT_EQ(place.name, "listing.txt");
      // Compared with the lookup's own answer rather than a fixed text, because the place must
      // carry the folder in the form that NameLookup gives.
      EXPECT_EQ(place.folder, folders.find(c.listing).folder);
    } else {
      EXPECT_TRUE(testing::throws_fatal(
          [&] { listing_place(folders, c.listing, named); },
          std::string("The listing cannot be written to ") + c.listing,
          std::string(c.why) +
              "\nName a file outside the EAW, save and add-on folders. Nothing was changed."));
    }
  }
}

}  // namespace
}  // namespace korvale
