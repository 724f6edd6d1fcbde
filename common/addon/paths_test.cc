/*
 * Tests how the three folder texts are read from the list file and made fit for use, with files
 * held in memory. The first tests place bytes at chosen offsets and check both the texts and the
 * positions that were read. The folder rules are then tried on plain strings. The last fixture
 * starts from a complete path block whose folders exist, and its tests remove a folder or the list
 * file, or use a reader of their own, to reach one error at a time. Writes take 0-based offsets,
 * while recorded reads are 1-based.
 */
#include "addon/paths.h"

#include <gtest/gtest.h>

#include "doubles/memory_files.h"
#include "doubles/recording_interpreter.h"
#include "support/expect_fatal.h"

namespace korvale {
namespace {

using testing::throws_fatal;

class PathBlock : public ::testing::Test {
 protected:
  void write_at(std::size_t offset, std::string_view bytes) { files_.write_at("ListOR.fil", offset, bytes); }
  testing::MemoryFiles files_;
};

TEST_F(PathBlock, ReadsTheThreeSlotsUpToTheirZeroByte) {
  write_at(3200, "");
  // The explicit length 12 keeps what follows the zero: seven path bytes, the zero and four of
  // junk that must not show up in the text.
  write_at(3008, std::string("C:\\EAW\\\0junk", 12));
  write_at(3072, "C:\\EAW\\SAVE\\");
  // Byte 0xE9 is above 127 and must come back unchanged through the cast to char. The hex escape
  // ends at R, which is no hex digit.
  write_at(3136, "C:\\EAW\\K\xe9RVALE\\");
  const Folders folders = read_path_block(files_);
  EXPECT_EQ(folders.simulator, "C:\\EAW\\");
  EXPECT_EQ(folders.save, "C:\\EAW\\SAVE\\");
  EXPECT_EQ(folders.addon, "C:\\EAW\\K\xe9RVALE\\");
}

TEST_F(PathBlock, SlotWithoutZeroGivesSixtyBytesAndItsLastFourAreNotRead) {
  write_at(3008, std::string(64, 'S'));
  // A zero in the first byte gives an empty text, whatever follows it in the slot.
  write_at(3072, std::string("\0XYZ", 4));
  write_at(3136, std::string(60, 'A') + "tail");
  const Folders folders = read_path_block(files_);
  EXPECT_EQ(folders.simulator, std::string(60, 'S'));
  EXPECT_EQ(folders.save, "");
  EXPECT_EQ(folders.addon, std::string(60, 'A'));
  for (const auto& read : files_.reads) {
    // Positions are 1-based, so the simulator slot at offset 3008 is read at 3009 to 3068, and
    // 3069 to 3072 are its unread tail. Likewise the add-on slot ends its reads at 3196.
    EXPECT_FALSE(read.position > 3068 && read.position <= 3072) << read.position;
    EXPECT_FALSE(read.position > 3196) << read.position;
  }
}

// Positions past the end of the file read as 0, which ends a text just as a stored zero does: the
// save text stops after 28 bytes and the add-on text is empty.
TEST_F(PathBlock, ShortFileEndsTheSlotsItCutsShort) {
  write_at(3008, std::string("C:\\SIM\\\0", 8));
  write_at(3072, std::string(28, 'v'));  // the file ends at offset 3099
  const Folders folders = read_path_block(files_);
  EXPECT_EQ(folders.simulator, "C:\\SIM\\");
  EXPECT_EQ(folders.save, std::string(28, 'v'));
  EXPECT_EQ(folders.addon, "");
}

TEST(UsableFolder, AddsTheMissingSeparatorAndRefusesEmptyOrBrokenTexts) {
  EXPECT_EQ(usable_folder("C:\\EAW\\", "simulator folder"), "C:\\EAW\\");
  EXPECT_EQ(usable_folder("C:\\EAW", "simulator folder"), "C:\\EAW\\");
  EXPECT_EQ(usable_folder("/home/u/eaw/", "add-on folder"), "/home/u/eaw/");
  EXPECT_EQ(usable_folder("/home/u/eaw", "add-on folder"), "/home/u/eaw/");
  // One backslash is enough to make the path count as a Windows one, despite its leading slash, so
  // a backslash is appended.
  EXPECT_EQ(usable_folder("/home/u\\eaw", "add-on folder"), "/home/u\\eaw\\");
  // Percent signs pass here because no unsafe characters are given; the last refused case below
  // names them.
  EXPECT_EQ(usable_folder("C:\\E%OS%W\\", "add-on folder"), "C:\\E%OS%W\\");
  struct Case {
    std::string text;
    std::string unsafe;
    const char* message;
    const char* cause;
  };
  // The first offending character decides the message: in the third text that is the carriage
  // return, byte 13, before the line feed.
  const Case refused[] = {
      {"", "", "The add-on folder in ListOR.fil is empty", ""},
      {"C:\\EAW\" & calc & \"\\", "", "The add-on folder in ListOR.fil holds a double quote",
       "It would end the quotes of a command line."},
      {"C:\\EAW\r\nERASE C:\\*.*", "", "The add-on folder in ListOR.fil holds a control character (byte 13)",
       "A command line cannot carry it."},
      {"..\\E%OS%W\\", "%", "The add-on folder in ListOR.fil holds \"%\"",
       "The command interpreter would expand it in the command lines, even in quotes."},
  };
  for (const Case& c : refused) {
    EXPECT_TRUE(throws_fatal([&] { usable_folder(c.text, "add-on folder", c.unsafe); }, c.message, c.cause))
        << c.text;
  }
}

// The simulator text is stored without its final separator but its folder is added with one,
// because existence is checked on the completed name.
class UsableFolders : public PathBlock {
 protected:
  UsableFolders() {
    testing::write_path_block(files_, "C:\\EAW", "C:\\EAW\\SAVE\\", "C:\\EAW\\KORVALE\\");
    for (const char* folder : {"C:\\EAW\\", "C:\\EAW\\SAVE\\", "C:\\EAW\\KORVALE\\"})
      files_.add_folder(folder);
  }
  testing::RecordingInterpreter interpreter_;
};

TEST_F(UsableFolders, EveryFolderUsedMustExist) {
  const Folders folders = read_usable_folders(files_, interpreter_.unsafe_characters(), SaveFolder::used);
  EXPECT_EQ(folders.simulator, "C:\\EAW\\");
  EXPECT_EQ(folders.save, "C:\\EAW\\SAVE\\");
  EXPECT_EQ(folders.addon, "C:\\EAW\\KORVALE\\");

  files_.remove_folder("C:\\EAW\\SAVE\\");
  EXPECT_EQ(read_usable_folders(files_, interpreter_.unsafe_characters(), SaveFolder::unused).save, "C:\\EAW\\SAVE\\");  // unused: as read
  EXPECT_TRUE(throws_fatal([&] { read_usable_folders(files_, interpreter_.unsafe_characters(), SaveFolder::used); }, "Path not found",
                           "The save folder in ListOR.fil does not exist: C:\\EAW\\SAVE\\"));
  files_.remove_folder("C:\\EAW\\");
  // The simulator folder is checked first, and the message quotes the text as the list file holds
  // it, without the appended backslash.
  EXPECT_TRUE(throws_fatal([&] { read_usable_folders(files_, interpreter_.unsafe_characters(), SaveFolder::unused); }, "Path not found",
                           "The simulator folder in ListOR.fil does not exist: C:\\EAW"));
}

// A reader that knows where it looked (the POSIX one, for a drive letter)
// has it said below the folder.
TEST_F(UsableFolders, AMissingFolderSaysWhereTheReaderLookedForIt) {
  struct LookingFiles : testing::MemoryFiles {
    std::string where_looked_for(const std::string& folder) override {
      return "It was looked for in /wine/" + folder + "\n(somewhere)";
    }
  };
  LookingFiles files;
  // The empty save text does no harm, since an unused save folder is not checked. No folder is
  // added, so the simulator folder is the first found missing.
  testing::write_path_block(files, "C:\\EAW", "", "C:\\EAW\\KORVALE\\");
  // The first line quotes the stored text, but the reader is asked about the completed folder,
  // hence the extra backslash in the second.
  EXPECT_TRUE(throws_fatal([&] { read_usable_folders(files, "", SaveFolder::unused); }, "Path not found",
                           "The simulator folder in ListOR.fil does not exist: C:\\EAW\n"
                           "It was looked for in /wine/C:\\EAW\\\n(somewhere)"));
}

TEST_F(UsableFolders, AListFileTooShortForThePathBlockSaysItsSize) {
  // 3136 is the largest size refused: the last byte of such a file is at offset 3135, just before
  // the add-on slot.
  for (const std::size_t size : {std::size_t{1}, std::size_t{3136}}) {
    SCOPED_TRACE(size);
    testing::MemoryFiles files;
    files.write_at("ListOR.fil", 0, std::string(size, 'x'));
    EXPECT_TRUE(throws_fatal([&] { read_usable_folders(files, "", SaveFolder::unused); },
                             "ListOR.fil is too short for its path block",
                             "It has " + std::to_string(size) + " bytes; the folders are at bytes 3009 to 3200."));
  }
}

TEST_F(UsableFolders, NoListFileHere) {
  files_.remove("ListOR.fil");
  EXPECT_TRUE(throws_fatal([&] { read_usable_folders(files_, interpreter_.unsafe_characters(), SaveFolder::used); },
                           "There is no ListOR.fil here: run the program from the add-on folder"));
  // The check that the list file exists comes before any byte is read.
  EXPECT_TRUE(files_.reads.empty());
}

}  // namespace
}  // namespace korvale
