// flock(2) on a descriptor of the folder itself: two opens of one folder,
// whatever path led to it, lock the same inode. O_CLOEXEC keeps the lock out
// of the children an interpreter starts (a COMSPEC shell): a child that
// outlives a killed run cannot hold the folder locked.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "base/fatal_error.h"
#include "names/name_cache_posix.h"
#include "os/descriptor_posix.h"
#include "runs/folder_lock.h"

namespace korvale {

namespace {

class PosixFolderLocks : public FolderLocks {
 public:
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
    held_.emplace(identity, descriptor.release());
    return true;
  }

  ~PosixFolderLocks() override {
    for (const auto& [identity, descriptor] : held_) close(descriptor);
  }

 private:
  [[noreturn]] static void failed(const std::string& folder) {
    throw FatalError("The folder " + folder + " could not be locked", std::strerror(errno));
  }

  /// The descriptors that hold the locks, by the folder's device and inode.
  std::map<std::pair<dev_t, ino_t>, int> held_;
};

}  // namespace

std::unique_ptr<FolderLocks> make_folder_locks() { return std::make_unique<PosixFolderLocks>(); }

}  // namespace korvale
