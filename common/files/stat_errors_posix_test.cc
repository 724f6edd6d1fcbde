// What each look at a file's type or size makes of the system's errors: only
// "no such entry" reads as missing; any other error stops the run (a lookup,
// the byte read) or fails the copy (the atomic replacement), naming the file
// or folder and the system's reason.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "files/atomic_replace.h"
#include "files/byte_read_posix.h"
#include "names/name_cache_posix.h"
#include "os/posix_calls.h"
#include "support/expect_fatal.h"
#include "support/scratch_folder.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;
using testing::throws_fatal;
using testing::write_file;

// Makes one chosen look at the file system fail and checks what the code above it reports. The
// fixture builds a small tree and puts its own functions into the shared posix_calls table; each
// compares its call and path with the variables below and otherwise passes the request on to the
// system. A test sets those variables before it runs a lookup, a byte read or a copy. They and the
// table outlive a single test, so the fixture's destructor restores the table and clears both
// paths.
enum class Call { stat, lstat, fstat };

// The one look that fails: which call, of which path, with which error; and
// the folder whose listing fails as one that may not be listed.
Call failing_call = Call::stat;
// Compared as plain text, so it must be spelled just as the code under test passes it. While it is
// empty, no path of the tree fails.
std::string failing_path;
int failing_error = 0;
std::string unlisted_folder;

// Sets errno only when it answers true, so the caller must return -1 at once for the error to
// reach the code under test.
bool fails(Call call, const std::string& path) {
  if (call != failing_call || path != failing_path) return false;
  errno = failing_error;
  return true;
}
int failing_stat(const char* path, struct stat* status) {
  return fails(Call::stat, path) ? -1 : system_stat(path, status);
}
int failing_lstat(const char* path, struct stat* status) {
  return fails(Call::lstat, path) ? -1 : system_lstat(path, status);
}
int failing_fstat(int descriptor, struct stat* status) {
  // fstat gets no path, so the kernel's link for the descriptor supplies it. That path has its
  // links resolved: a failing_path meant for fstat must name the file itself, not a link to it.
  const fs::path opened = fs::read_symlink("/proc/self/fd/" + std::to_string(descriptor));
  return fails(Call::fstat, opened.string()) ? -1 : system_fstat(descriptor, status);
}
int open_unlisted(const char* path, int flags, mode_t mode) {
  // Only opening this very folder as a directory is refused. Its files, and the folder Sub in it,
  // still open by their own names, as in a folder with search but no read permission.
  if ((flags & O_DIRECTORY) != 0 && unlisted_folder == path) {
    errno = EACCES;
    return -1;
  }
  return system_calls.open(path, flags, mode);
}

class StatErrors : public ::testing::Test {
 protected:
  StatErrors() {
    write_file(root() / "EAW" / "FRNTLINE.DAT", "x");
    write_file(root() / "EAW" / "Unlisted" / "Inner.dat", "y");
    write_file(root() / "EAW" / "Unlisted" / "Sub" / "Deep.dat", "z");
    write_file(root() / "Maps" / "Map01.dat", "m");
    // A listing does not tell what a link leads to, so these two entries need a stat that follows
    // them.
    fs::create_symlink(root() / "EAW" / "FRNTLINE.DAT", root() / "EAW" / "Linked.dat");
    fs::create_directory_symlink(root() / "Maps", root() / "EAW" / "Maps");
    posix_calls.stat = failing_stat;
    posix_calls.lstat = failing_lstat;
    posix_calls.fstat = failing_fstat;
    posix_calls.open = open_unlisted;
    unlisted_folder = path("EAW/Unlisted");
  }
  ~StatErrors() override {
    posix_calls = system_calls;
    // With the path empty, the call and error left over from this test make nothing fail in the
    // next.
    failing_path.clear();
    unlisted_folder.clear();
  }

 public:
  // Public because the looks in the table below are lambdas that reach the fixture through a plain
  // StatErrors reference, which gives a test's derived class no access to protected members.
  const fs::path& root() const { return scratch_.path(); }
  std::string path(std::string_view relative) const { return (root() / relative).string(); }
  std::string dos(std::string_view relative) const { return scratch_.dos(relative); }

 private:
  // Constructed before the constructor's body writes into it, and destroyed only after the
  // destructor's body has put the system's calls back.
  ScratchFolder scratch_;
};

TEST_F(StatErrors, OnlyNoSuchEntryReadsAsMissing) {
  struct Place {
    const char* name;
    Call call;
    /// The path whose look fails: in the scratch folder, or "/".
    const char* failing;
    /// The look, with fresh names; true when it found the entry.
    std::function<bool(StatErrors&)> look;
    /// What the message of any other error names: "folder" or "file".
    const char* what;
  };
  const Place places[] = {
      {"a link among the files of a pattern", Call::stat, "EAW/Linked.dat",
       [](StatErrors& t) {
         FolderNameCache names;
         // FRNTLINE.DAT and Linked.dat both match, whatever their case. When the link reads as
         // missing only one is left, so the look turns false.
         return names.matching_files(t.path("EAW"), "*.dat").size() == 2;
       },
       "file"},
      {"a link to a folder on the way", Call::stat, "EAW/Maps",
       [](StatErrors& t) {
         FolderNameCache names;
         return names.find(t.dos("EAW\\Maps\\Map01.dat")).exists;
       },
       "folder"},
      {"a name in a folder that may not be listed", Call::lstat, "EAW/Unlisted/Inner.dat",
       [](StatErrors& t) {
         FolderNameCache names;
         // The listing is refused with EACCES, so the answer has to come from an lstat of the name
         // itself.
         return names.find(t.dos("EAW\\Unlisted\\Inner.dat")).exists;
       },
       "file"},
      {"a folder in a folder that may not be listed", Call::stat, "EAW/Unlisted/Sub",
       [](StatErrors& t) {
         FolderNameCache names;
         return names.find_folder(t.dos("EAW\\Unlisted\\Sub\\Deep.dat")).has_value();
       },
       "folder"},
      {"the root a full name starts from", Call::stat, "/",
       [](StatErrors& t) {
         FolderNameCache names;
         return names.find(t.path("EAW/FRNTLINE.DAT")).exists;
       },
       "folder"},
      {"the size of a file the byte read tells", Call::stat, "EAW/FRNTLINE.DAT",
       [](StatErrors& t) {
         FolderNameCache names;
         return PosixByteReader(names).file_size(t.dos("EAW\\FRNTLINE.DAT")).has_value();
       },
       "file"},
      {"a byte of a file in a folder that may not be listed", Call::fstat, "EAW/Unlisted/Inner.dat",
       [](StatErrors& t) {
         FolderNameCache names;
         // Positions count from 1: the file holds the single byte 'y', found at position 1.
         return PosixByteReader(names).read_byte(t.dos("EAW\\Unlisted\\Inner.dat"), 1) == 'y';
       },
       "file"},
  };
  for (const Place& place : places) {
    SCOPED_TRACE(place.name);
    const std::string failing = *place.failing == '/' ? std::string(place.failing) : path(place.failing);
    failing_call = place.call;
    // Drops the path of the place before, so the first look runs without a fault and proves that a
    // later false comes from the error. Each look builds its own name cache, so nothing remembered
    // here can hide the fault.
    failing_path.clear();
    EXPECT_TRUE(place.look(*this)) << "without faults the entry is there";
    failing_path = failing;
    for (const int error : {EIO, ENOMEM, EOVERFLOW}) {
      SCOPED_TRACE(std::strerror(error));
      failing_error = error;
      EXPECT_TRUE(throws_fatal([&] { place.look(*this); },
                               std::string("The ") + place.what + " " + failing + " could not be read",
                               std::strerror(error)));
    }
    // An open file is there, whatever its fstat says.
    if (place.call == Call::fstat) continue;
    for (const int error : {ENOENT, ENOTDIR}) {
      SCOPED_TRACE(std::strerror(error));
      failing_error = error;
      // Starts as true so that a look that throws cannot pass for one that found nothing.
      bool found = true;
      EXPECT_NO_THROW(found = place.look(*this));
      EXPECT_FALSE(found) << "no such entry is a missing one";
    }
  }
}

TEST_F(StatErrors, ACopyWhoseDestinationCannotBeLookedAtFailsAndLeavesIt) {
  write_file(root() / "source.dat", "new");
  const std::string destination = path("EAW/FRNTLINE.DAT");
  failing_call = Call::lstat;
  for (const int error : {EIO, ENOMEM, EACCES}) {
    SCOPED_TRACE(std::strerror(error));
    failing_path = destination;
    failing_error = error;
    const Status copied = replace_file(path("source.dat"), destination, CopyMode::of_replaced);
    ASSERT_FALSE(copied.ok());
    EXPECT_EQ(copied.reason(), std::strerror(error));
    // The fixture wrote "x" and the source holds "new", so any write to the destination would show
    // here.
    EXPECT_EQ(testing::read_file(root() / "EAW" / "FRNTLINE.DAT"), "x");
  }
  // Of the source, the same.
  failing_call = Call::fstat;
  // The fault moves from the destination's name to the opened source, so the destination can now
  // be looked at and the copy must fail on its source alone.
  failing_path = path("source.dat");
  failing_error = EIO;
  const Status copied = replace_file(path("source.dat"), destination, CopyMode::of_replaced);
  ASSERT_FALSE(copied.ok());
  EXPECT_EQ(copied.reason(), std::strerror(EIO));
  EXPECT_EQ(testing::read_file(root() / "EAW" / "FRNTLINE.DAT"), "x");
  // No such entry: a new file.
  failing_call = Call::lstat;
  failing_path = path("EAW/New.dat");
  failing_error = ENOENT;
  // The same ENOENT that a lookup takes for a missing entry lets the copy go ahead and create the
  // file.
  EXPECT_TRUE(replace_file(path("source.dat"), path("EAW/New.dat"), CopyMode::of_replaced).ok());
  EXPECT_EQ(testing::read_file(root() / "EAW" / "New.dat"), "new");
}

}  // namespace
}  // namespace korvale
