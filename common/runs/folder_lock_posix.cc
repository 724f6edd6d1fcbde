// flock(2) on a descriptor of the folder itself: two opens of one folder,
// whatever path led to it, lock the same inode. O_CLOEXEC keeps the lock out
// of the children an interpreter starts (a COMSPEC shell): a child that
// outlives a killed run cannot hold the folder locked.
//
// Besides, a record lock of one byte far past the end of the simulator's
// EAW.EXE (simulator_lock.h), when the folder holds one: Wine takes a
// Windows program's lock of that byte as a POSIX record lock of its own,
// which this one sees, whichever Wine prefix the program runs in. The lock
// is of the open file (F_OFD_SETLK), so no other descriptor of the file that
// this process closes lets go of it.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "base/fatal_error.h"
#include "names/name_cache_posix.h"
#include "os/descriptor_posix.h"
#include "runs/folder_lock.h"
#include "runs/folder_lock_posix.h"
#include "runs/simulator_lock.h"

namespace korvale {

namespace {

/// The simulator's program in a folder, under any letter case, as the run's
/// names know it; -1 when the folder holds none. Open for writing where it
/// may be: a record lock that excludes others takes a descriptor open for
/// writing, and the file is never written.
int open_simulator_program(FolderNameCache& names, const std::string& folder, int descriptor) {
  for (const std::string& name : names.twins(folder, simulator_program)) {
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int program = openat(descriptor, name.c_str(), O_RDWR | flags);
    if (program < 0) program = openat(descriptor, name.c_str(), O_RDONLY | flags);
    struct stat status {};
    if (program >= 0 && fstat(program, &status) == 0 && S_ISREG(status.st_mode)) return program;
    if (program >= 0) close(program);
  }
  return -1;
}

/// Takes the byte of the lock; false when another holds it. A program
/// opened for reading only takes it shared, which still excludes the
/// exclusive holder of another build.
bool lock_simulator_byte(int program) {
  const int access = fcntl(program, F_GETFL);
  struct flock range {};
  range.l_type = (access & O_ACCMODE) == O_RDONLY ? F_RDLCK : F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(simulator_lock_offset);
  range.l_len = 1;
  while (fcntl(program, F_OFD_SETLK, &range) != 0) {
    if (errno == EINTR) continue;
    // A file system without record locks leaves the folder's own lock.
    return errno != EAGAIN && errno != EACCES;
  }
  return true;
}

class PosixFolderLocks : public FolderLocks {
 public:
  explicit PosixFolderLocks(FolderNameCache& names) : names_(names) {}
  PosixFolderLocks() : owned_(std::make_unique<FolderNameCache>()), names_(*owned_) {}

  bool lock(const std::string& folder) override {
    Descriptor descriptor(open(usable(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!descriptor.valid()) failed(folder);
    struct stat status {};
    if (fstat(descriptor.get(), &status) != 0) failed(folder);
    const std::pair<dev_t, ino_t> identity{status.st_dev, status.st_ino};
    if (held_.contains(identity)) return true;
    while (flock(descriptor.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) return false;
      if (errno != EINTR) failed(folder);
    }
    Descriptor program(open_simulator_program(names_, folder, descriptor.get()));
    if (program.valid() && !lock_simulator_byte(program.get())) return false;
    held_.emplace(identity, descriptor.release());
    if (program.valid()) programs_.push_back(program.release());
    return true;
  }

  ~PosixFolderLocks() override {
    for (const auto& [identity, descriptor] : held_) close(descriptor);
    for (const int program : programs_) close(program);
  }

 private:
  [[noreturn]] static void failed(const std::string& folder) {
    throw FatalError("The folder " + folder + " could not be locked", std::strerror(errno));
  }

  std::unique_ptr<FolderNameCache> owned_;
  FolderNameCache& names_;
  /// The descriptors that hold the locks, by the folder's device and inode.
  std::map<std::pair<dev_t, ino_t>, int> held_;
  /// The simulators' programs whose byte is locked.
  std::vector<int> programs_;
};

}  // namespace

std::unique_ptr<FolderLocks> make_folder_locks() { return std::make_unique<PosixFolderLocks>(); }

std::unique_ptr<FolderLocks> make_folder_locks(FolderNameCache& names) {
  return std::make_unique<PosixFolderLocks>(names);
}

}  // namespace korvale
