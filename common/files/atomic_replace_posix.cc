#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/write_all_posix.h"
#include "files/atomic_replace.h"
#include "os/descriptor_posix.h"
#include "os/posix_calls.h"
#include "os/replacement_file_posix.h"

namespace korvale {

namespace {

struct Process {
  mode_t mask;
  uid_t user;
  gid_t group;
};

/// Once a process: SIGXFSZ ignored, the umask, and who the process writes
/// as.
const Process& prepare_process() {
  static const Process process = [] {
    signal(SIGXFSZ, SIG_IGN);
    const mode_t current = umask(0);
    umask(current);
    return Process{current, geteuid(), getegid()};
  }();
  return process;
}

/// Copies from the current offsets to the end; 0 or an errno value.
int copy_bytes(int from, int to, off_t size) {
  // The kernel copies where the file systems let it; read and write do the
  // rest, where it stopped short of the size the file had when it was opened
  // (some file systems report the end too early, or no size at all).
  off_t copied_in_kernel = 0;
  while (copied_in_kernel < size) {
    const ssize_t copied = copy_file_range(from, nullptr, to, nullptr, static_cast<std::size_t>(size), 0);
    if (copied > 0) {
      copied_in_kernel += copied;
      continue;
    }
    if (copied < 0 && errno == EINTR) continue;
    if (copied < 0 && errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
      return errno;
    break;
  }
  if (size > 0 && copied_in_kernel == size) return 0;
  std::vector<char> buffer(std::size_t{1} << 16);
  for (;;) {
    const ssize_t count = read(from, buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errno;
    if (count == 0) return 0;
    if (!write_all(to, buffer.data(), static_cast<std::size_t>(count))) return errno != 0 ? errno : EIO;
  }
}

/// What a CopyBatch holds: the clean-up pushed once, and the folders of
/// temporary copies found while it lives, each looked at once, not once a
/// file. One that has gone since is found when a copy cannot be made in it,
/// and looked for again.
struct Batch {
  ReplacementBatch replacements;
  std::set<std::string> found_copies_folders;
};
Batch* current_batch = nullptr;

/// The store's folder of temporary copies in the folder of `to`, with its
/// last slash, when it is a folder (no link); empty when not. `found_before`
/// tells that it was not looked at now.
std::string temporary_copies_folder(const std::string& to, bool& found_before) {
  const std::string folder = folder_part(to) + std::string(store_folder_name) + "/" +
                             std::string(temporary_copies_folder_name) + "/";
  found_before = current_batch != nullptr && current_batch->found_copies_folders.contains(folder);
  if (found_before) return folder;
  struct stat status {};
  if (posix_calls.lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return {};
  if (current_batch != nullptr) current_batch->found_copies_folders.insert(folder);
  return folder;
}

/// Writes the copy in a replacement file made by `make` and commits it over
/// `to`; an errno value or 0.
template <typename Make>
int copy_through(Make make, int source, const struct stat& source_status, const std::string& to, mode_t bits,
                 mode_t mask, const struct stat* replaced, const Process& process) {
  ReplacementFile copy = make();
  if (copy.error() != 0) return copy.error();
  int error = copy_bytes(source, copy.descriptor(), source_status.st_size);
  // The umask took bits away from what the file must have.
  if (error == 0 && (bits & mask) != 0 && fchmod(copy.descriptor(), bits) != 0) error = errno;
  if (error == 0 && replaced != nullptr && (replaced->st_uid != process.user || replaced->st_gid != process.group)) {
    if (fchown(copy.descriptor(), replaced->st_uid, replaced->st_gid) != 0) {
      // The owner of the replaced file keeps it where the system allows
      // that; where it does not, the copy is the runner's, with the bits.
    }
  }
  const timespec times[2] = {{0, UTIME_OMIT}, source_status.st_mtim};
  if (error == 0 && futimens(copy.descriptor(), times) != 0) error = errno;
  if (error == 0) error = copy.commit(to).error;
  return error;
}

}  // namespace

std::string reason_of(int error) { return std::strerror(error); }

CopyBatch::CopyBatch() : batch_(new Batch) {
  if (current_batch == nullptr) current_batch = static_cast<Batch*>(batch_);
}
CopyBatch::~CopyBatch() {
  if (current_batch == batch_) current_batch = nullptr;
  delete static_cast<Batch*>(batch_);
}

Status replace_file(const std::string& from, const std::string& to, CopyMode mode, bool known_new,
                    const struct stat* replaced_known) {
  const Process& process = prepare_process();
  const mode_t mask = process.mask;
  const Descriptor source(posix_calls.open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0));
  if (!source.valid()) return Status::failed(reason_of(errno));
  struct stat source_status {};
  if (posix_calls.fstat(source.get(), &source_status) != 0) return Status::failed(reason_of(errno));
  if (!S_ISREG(source_status.st_mode)) return Status::failed("Not a regular file");

  struct stat replaced {};
  bool replacing = false;
  if (!known_new && replaced_known != nullptr) {
    replaced = *replaced_known;
    replacing = true;
  } else if (!known_new) {
    // Only "no such entry" says that nothing stands at `to`; what the system
    // cannot tell is not written over as if nothing were there.
    replacing = posix_calls.lstat(to.c_str(), &replaced) == 0;
    if (!replacing && errno != ENOENT && errno != ENOTDIR) return Status::failed(reason_of(errno));
  }
  if (replacing && S_ISDIR(replaced.st_mode)) return Status::failed(reason_of(EISDIR));
  if (replacing && !S_ISREG(replaced.st_mode) && !S_ISLNK(replaced.st_mode)) return Status::failed("Not a regular file");
  const bool of_replaced = mode == CopyMode::of_replaced && replacing && S_ISREG(replaced.st_mode);
  const mode_t bits = mode == CopyMode::of_source ? source_status.st_mode & 07777
                      : of_replaced               ? replaced.st_mode & 07777
                                                  : 0666 & ~mask;

  const struct stat* owner = of_replaced ? &replaced : nullptr;
  int error = EXDEV;
  bool found_before = false;
  if (const std::string temporary = temporary_copies_folder(to, found_before); !temporary.empty()) {
    error = copy_through([&] { return ReplacementFile(ReplacementFile::In{temporary}, bits); }, source.get(),
                         source_status, to, bits, mask, owner, process);
    // Gone since it was found: looked for again by the next copy, and this
    // one is made beside `to`.
    if (found_before && (error == ENOENT || error == ENOTDIR)) {
      current_batch->found_copies_folders.erase(temporary);
      error = EXDEV;
    }
    // A store on a file system of its own: the copy is made beside `to`.
    if (error == EXDEV && lseek(source.get(), 0, SEEK_SET) != 0) error = errno;
  }
  if (error == EXDEV) {
    error = copy_through([&] { return ReplacementFile(to, bits); }, source.get(), source_status, to, bits, mask,
                         owner, process);
  }
  if (error != 0) return Status::failed(reason_of(error));
  return Status::done();
}

}  // namespace korvale
