/*
 * Checks how the folder texts are cut out of "ListOR.fil" and how one of them is made fit for use.
 * The fixture makes a scratch folder the current one, because read_path_block opens the list by
 * its bare name. The slot tests write bytes at fixed offsets and compare the three texts that come
 * back. usable_folder takes its text as an argument, so its test needs no fixture.
 */
#include "paths.h"

#include <gtest/gtest.h>

#include "fatal.h"
#include "scratch_folder.h"

namespace korvale {
namespace {

using testing::CurrentFolder;
using testing::ScratchFolder;
using testing::write_at;

class PathBlock : public ::testing::Test {
 protected:
  std::filesystem::path list() const { return folder_.path() / "ListOR.fil"; }
  ScratchFolder folder_;
  // Declared after folder_, whose path initialises it; members are destroyed in reverse order, so
  // it also goes first.
  CurrentFolder current_{folder_.path()};
};

TEST_F(PathBlock, ReadsTheThreeSlotsUpToTheirZeroByte) {
  write_at(list(), 3200, "");
  // The length 12 keeps the zero inside the string: 7 bytes of path, the zero, then the 4 of
  // "junk" that must not show in the result.
  write_at(list(), 3008, std::string("C:\\EAW\\\0junk", 12));
  write_at(list(), 3072, "C:\\EAW\\SAVE\\");
  write_at(list(), 3136, "C:\\EAW\\K\xe9RVALE\\");
  const Folders folders = read_path_block();
  EXPECT_EQ(folders.simulator, "C:\\EAW\\");
  EXPECT_EQ(folders.save, "C:\\EAW\\SAVE\\");
  EXPECT_EQ(folders.addon, "C:\\EAW\\K\xe9RVALE\\");
}

TEST_F(PathBlock, SlotWithoutZeroGivesSixtyBytesAndItsLastFourAreNotRead) {
  // These 64 bytes fill the whole slot, 3008 to 3071, but the read stops at slot_text_length, so
  // 60 come back.
  write_at(list(), 3008, std::string(64, 'S'));
  write_at(list(), 3072, std::string("\0XYZ", 4));
  write_at(list(), 3136, std::string(60, 'A') + "tail");
  const Folders folders = read_path_block();
  EXPECT_EQ(folders.simulator, std::string(60, 'S'));
  EXPECT_EQ(folders.save, "");
  EXPECT_EQ(folders.addon, std::string(60, 'A'));
}

TEST_F(PathBlock, ShortFileEndsTheSlotsItCutsShort) {
  write_at(list(), 3008, std::string("C:\\SIM\\\0", 8));
  // Positions past the end read as 0, which ends the save text after 28 bytes and leaves the
  // add-on slot at 3136 empty.
  write_at(list(), 3072, std::string(28, 'v'));  // the file ends at offset 3099
  ASSERT_EQ(std::filesystem::file_size(list()), 3100u);
  const Folders folders = read_path_block();
  EXPECT_EQ(folders.simulator, "C:\\SIM\\");
  EXPECT_EQ(folders.save, std::string(28, 'v'));
  EXPECT_EQ(folders.addon, "");
}

TEST_F(PathBlock, MissingListFileGivesEmptyFoldersAndIsNotCreated) {
  const Folders folders = read_path_block();
  EXPECT_EQ(folders.simulator + folders.save + folders.addon, "");
  EXPECT_FALSE(std::filesystem::exists(list()));
}

TEST_F(PathBlock, FileExistsLooksNamesUpAsTheByteReadDoes) {
  testing::write_file(folder_.path() / "Sub" / "ListOR.fil", "x");
  EXPECT_TRUE(file_exists("Sub\\ListOR.fil"));
  EXPECT_TRUE(file_exists("sub/LISTOR.FIL"));
  EXPECT_FALSE(file_exists("Sub"));
  EXPECT_FALSE(file_exists("Sub\\Missing.fil"));
  // A missing folder makes read_byte throw, whereas this lookup answers false.
  EXPECT_FALSE(file_exists("Nowhere\\ListOR.fil"));
}

TEST(UsableFolder, AddsTheMissingSeparatorAndRefusesEmptyOrBrokenTexts) {
  EXPECT_EQ(usable_folder("C:\\EAW\\", "simulator folder"), "C:\\EAW\\");
  EXPECT_EQ(usable_folder("C:\\EAW", "simulator folder"), "C:\\EAW\\");
  EXPECT_EQ(usable_folder("/home/u/eaw/", "add-on folder"), "/home/u/eaw/");
  struct Case {
    std::string text;
    const char* message;
  };
  const Case refused[] = {
      {"", "The add-on folder in ListOR.fil is empty"},
      {"C:\\EAW\" & calc & \"\\",
       "The add-on folder in ListOR.fil holds a character no folder name can hold"},
      {"C:\\EAW\r\nERASE C:\\*.*",
       "The add-on folder in ListOR.fil holds a character no folder name can hold"},
  };
  // Only what() is compared, as the cause for an empty text depends on whether the current folder
  // has a "ListOR.fil".
  for (const Case& c : refused) {
    try {
      usable_folder(c.text, "add-on folder");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const FatalError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace korvale
