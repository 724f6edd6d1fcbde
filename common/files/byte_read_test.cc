/*
 * Checks the POSIX byte reader against real files that the fixture writes into a scratch folder
 * anew for each test. Names go through a name cache shared by the test and the reader, which keeps
 * the bytes of a file for as long as the cache's change count for it stays the same. A test
 * therefore plays the run's part in two steps: it changes the disk directly, then tells the cache,
 * and reads before and after show which of the two the reader follows.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "files/byte_read_posix.h"
#include "names/name_cache_posix.h"
#include "support/expect_fatal.h"
#include "support/scratch_folder.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;
using testing::write_file;

class ByteReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The length is given because the second byte is zero: built from the bare literal, the string
    // would end after one byte.
    write_file(folder() / "data.bin", std::string("\x41\x00\xFF\x10", 4));
    write_file(folder() / "empty.bin", "");
    write_file(folder() / "ListOR.fil", "L");
    write_file(folder() / "\xC3\xA9", "e");  // "é" in UTF-8
    fs::create_directory(folder() / "Sub");
  }
  // The environment belongs to the process, so a prefix set by one test would still steer drive
  // letters in the next.
  void TearDown() override { unsetenv("WINEPREFIX"); }
  const fs::path& folder() const { return scratch_.path(); }
  std::string in_folder(const std::string& name) const { return scratch_.text() + name; }
  int read_byte(const std::string& file, long position) { return reader_.read_byte(file, position); }
  ::testing::AssertionResult read_is_fatal(const std::string& file, const std::string& message) {
    return testing::throws_fatal([&] { reader_.read_byte(file, 1); }, message);
  }

  ScratchFolder scratch_;
  // Declared before the reader, which keeps a reference to it and so must be built after it and
  // destroyed first.
  FolderNameCache names_;
  PosixByteReader reader_{names_};
};

TEST_F(ByteReadTest, ReadsTheByteAtAOneBasedPosition) {
  struct Case {
    std::string file;
    long position;
    int value;
  };
  // Position 2 holds a real zero byte, while 5 is one past the four bytes; both read as 0. The
  // name \xE9 is one cp1252 byte and must find the file whose host name is the UTF-8 pair C3 A9.
  const Case cases[] = {
      {"data.bin", 1, 0x41},
      {"data.bin", 2, 0},
      {"data.bin", 3, 255},
      {"data.bin", 4, 0x10},
      {"data.bin", 5, 0},
      {"data.bin", 100000, 0},
      {"empty.bin", 1, 0},
      {"DATA.BIN", 4, 0x10},
      {"LISTOR.fil", 1, 'L'},
      {"\xE9", 1, 'e'},
      {"Sub\\..\\data.bin", 1, 0x41},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_byte(in_folder(c.file), c.position), c.value) << c.file << " at " << c.position;
  }
}

TEST_F(ByteReadTest, RelativeNameIsReadInTheCurrentFolder) {
  const testing::CurrentFolder current(folder());
  EXPECT_EQ(read_byte("LISTOR.fil", 1), 'L');
  EXPECT_EQ(read_byte("sub\\..\\Data.bin", 3), 255);
}

TEST_F(ByteReadTest, MissingFileReadsAsZeroAndIsNotCreated) {
  EXPECT_EQ(read_byte(in_folder("Missing.dat"), 1), 0);
  EXPECT_EQ(read_byte(in_folder("Sub\\Missing.dat"), 7), 0);
  // The disk is asked directly, since the reader's remembered names would not show a file created
  // behind them.
  EXPECT_FALSE(fs::exists(folder() / "Missing.dat"));
  EXPECT_TRUE(fs::is_empty(folder() / "Sub"));
}

TEST_F(ByteReadTest, DriveLetterReadsThroughTheWinePrefix) {
  fs::create_directories(folder() / "prefix" / "dosdevices");
  fs::create_directory_symlink(folder(), folder() / "prefix" / "dosdevices" / "k:");
  setenv("WINEPREFIX", (folder() / "prefix").c_str(), 1);
  EXPECT_EQ(read_byte("K:\\Data.bin", 1), 0x41);
  EXPECT_EQ(read_byte("k:\\sub\\missing.bin", 1), 0);
  // No link stands for j:, so the folder itself is not found and the read throws; a missing file
  // in a folder that exists gives 0.
  EXPECT_THROW(read_byte("J:\\data.bin", 1), FatalError);
}

TEST_F(ByteReadTest, ExistenceIsLookedUpAsTheByteReadDoes) {
  EXPECT_TRUE(reader_.file_exists(in_folder("data.bin")));
  EXPECT_TRUE(reader_.file_exists(in_folder("DATA.BIN")));
  EXPECT_FALSE(reader_.file_exists(in_folder("Sub")));
  EXPECT_FALSE(reader_.file_exists(in_folder("Missing.fil")));
  // A missing folder is a plain no here, though read_byte throws for the same name.
  EXPECT_FALSE(reader_.file_exists(in_folder("Nowhere\\data.bin")));
  EXPECT_TRUE(reader_.folder_exists(in_folder("sub\\")));
  EXPECT_TRUE(reader_.folder_exists(in_folder("")));
  EXPECT_FALSE(reader_.folder_exists(in_folder("data.bin\\")));
  EXPECT_FALSE(reader_.folder_exists(in_folder("Nowhere\\")));
}

// A name whose letter case differs costs no reading of its folder once the
// folder's names are known, and a name the run adds is found.
TEST_F(ByteReadTest, NamesAreFoundThroughTheRunsNames) {
  // This first read makes the folder's names known; without it the file written next could be
  // found by a first listing.
  EXPECT_EQ(read_byte(in_folder("LISTOR.FIL"), 1), 'L');
  write_file(folder() / "Later.dat", "x");
  EXPECT_EQ(read_byte(in_folder("later.dat"), 1), 0) << "a name nobody told of is not seen";
  names_.added(folder().string(), "Later.dat");
  EXPECT_EQ(read_byte(in_folder("later.dat"), 1), 'x');
}

TEST_F(ByteReadTest, FatalErrors) {
  EXPECT_TRUE(read_is_fatal(in_folder("Nope\\data.bin"), "Path not found"));
  EXPECT_TRUE(read_is_fatal(in_folder("data.bin\\x"), "Path not found"));
  // The folder can be opened for reading; fstat then shows that it is no regular file, which is
  // reported as EISDIR.
  EXPECT_TRUE(read_is_fatal(in_folder("Sub"), "Path/File access error"));
  EXPECT_FALSE(fs::exists(folder() / "Nope"));
}

// A folder that may be passed but not listed gives no names: the file in it
// is read all the same.
TEST_F(ByteReadTest, FileInAFolderThatCannotBeListedIsRead) {
  if (geteuid() == 0)
    GTEST_SKIP() << "root lists every folder; run as another user to try one that cannot be";
  write_file(folder() / "Hidden" / "data.bin", "H");
  // Search without read or write: the rights go after the file is written, as creating it needs
  // them.
  fs::permissions(folder() / "Hidden", fs::perms::owner_exec);
  EXPECT_EQ(read_byte(in_folder("Hidden\\data.bin"), 1), 'H');
  EXPECT_EQ(read_byte(in_folder("Hidden\\Missing.bin"), 1), 0);
  // The folder cannot be listed or emptied until its rights are back.
  fs::permissions(folder() / "Hidden", fs::perms::owner_all);
}

TEST_F(ByteReadTest, UnreadableFileIsFatal) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file; run as another user to try an unreadable one";
  fs::permissions(folder() / "data.bin", fs::perms::none);
  EXPECT_TRUE(read_is_fatal(in_folder("data.bin"), "Permission denied"));
}

/// The descriptors this process has open.
int open_descriptors() {
  int count = 0;
  // The iterator's own descriptor is counted too, equally in every call, so two counts can still
  // be compared.
  for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// A file is read once and answered from memory, with no file held open,
// until a line that tells nothing runs, or the run tells that it wrote or
// erased that very file (in any letter case): then it is read again. The
// run's other files change nothing of it.
TEST_F(ByteReadTest, AFileIsReadOnceUntilALineOrTheRunChangesIt) {
  const int before = open_descriptors();
  EXPECT_EQ(read_byte(in_folder("data.bin"), 1), 0x41);
  EXPECT_EQ(open_descriptors(), before) << "a file was left open";
  write_file(folder() / "data.bin", std::string("\x42\x43", 2));
  EXPECT_EQ(read_byte(in_folder("data.bin"), 1), 0x41) << "read again with no line in between";
  // The file on disk now has two bytes, so 0x10 at position 4 can come only from the four bytes
  // kept in memory.
  EXPECT_EQ(read_byte(in_folder("data.bin"), 4), 0x10) << "read again with no line in between";
  names_.line_runs();
  EXPECT_EQ(read_byte(in_folder("data.bin"), 1), 0x42);
  EXPECT_EQ(read_byte(in_folder("data.bin"), 4), 0) << "past the end of the file as it is now";
  write_file(folder() / "data.bin", "D");
  names_.added(folder().string(), "Other.dat");
  names_.removed(folder().string(), "data.bin.old");
  EXPECT_EQ(read_byte(in_folder("data.bin"), 1), 0x42) << "another file the run wrote changes nothing of it";
  // Now the cache is told of this very file, so its change count no longer matches the one kept
  // with the bytes.
  names_.added(folder().string(), "DATA.BIN");
  EXPECT_EQ(read_byte(in_folder("data.bin"), 1), 'D') << "the file the run wrote is read again";
  std::filesystem::remove(folder() / "data.bin");
  names_.removed(folder().string(), "data.bin");
  EXPECT_EQ(read_byte(in_folder("data.bin"), 1), 0) << "the file the run erased is not read from memory";
}

}  // namespace
}  // namespace korvale
