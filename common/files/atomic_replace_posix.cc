#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "descriptor_posix.h"
#include "exit_cleanup_posix.h"
#include "write_all_posix.h"
#include "atomic_replace.h"
#include "posix_calls.h"

namespace korvale {

namespace {

// The temporary file being written, for the clean-up on a signal: plain
// data, so that a handler may read it.
char temporary_path[PATH_MAX];
volatile sig_atomic_t temporary_active = 0;

// Async-signal-safe: the system's own unlink, whatever the table holds.
void remove_temporary(void*, int) {
  if (temporary_active) unlink(temporary_path);
  temporary_active = 0;
}

struct Process {
  mode_t mask;
  unsigned long pid;
  uid_t user;
  gid_t group;
};

/// Once a process: the clean-up of a temporary file on a signal, SIGXFSZ
/// ignored, the umask, and who the process writes as.
const Process& prepare_process() {
  static const CleanupStep removal(CleanupStage::files, remove_temporary);
  static const Process process = [] {
    signal(SIGXFSZ, SIG_IGN);
    const mode_t current = umask(0);
    umask(current);
    return Process{current, static_cast<unsigned long>(getpid()), geteuid(), getegid()};
  }();
  return process;
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return path.substr(0, slash + 1);
}

/// Creates the temporary file in `folder` and names it to the handlers.
int open_temporary(const std::string& folder, unsigned long pid, mode_t bits) {
  static unsigned long counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = folder + temporary_name(pid, ++counter);
    if (path.size() >= sizeof(temporary_path)) {
      errno = ENAMETOOLONG;
      return -1;
    }
    std::memcpy(temporary_path, path.c_str(), path.size() + 1);
    temporary_active = 1;
    const int descriptor =
        posix_calls.open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, bits);
    if (descriptor >= 0) return descriptor;
    const int error = errno;
    temporary_active = 0;
    if (error != EEXIST) {
      errno = error;
      return -1;
    }
  }
  errno = EEXIST;
  return -1;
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

}  // namespace

std::string reason_of(int error) { return std::strerror(error); }

Status replace_file(const std::string& from, const std::string& to, CopyMode mode,
                                        bool known_new) {
  const Process& process = prepare_process();
  const mode_t mask = process.mask;
  const Descriptor source(posix_calls.open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0));
  if (!source.valid()) return Status::failed(reason_of(errno));
  struct stat source_status {};
  if (posix_calls.fstat(source.get(), &source_status) != 0) return Status::failed(reason_of(errno));
  if (!S_ISREG(source_status.st_mode)) return Status::failed("Not a regular file");

  struct stat replaced {};
  bool replacing = false;
  if (!known_new) {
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

  int error = 0;
  {
    Descriptor copy(open_temporary(folder_of(to), process.pid, bits));
    if (!copy.valid()) return Status::failed(reason_of(errno));
    error = copy_bytes(source.get(), copy.get(), source_status.st_size);
    // The umask took bits away from what the file must have.
    if (error == 0 && (bits & mask) != 0 && fchmod(copy.get(), bits) != 0) error = errno;
    if (error == 0 && of_replaced && (replaced.st_uid != process.user || replaced.st_gid != process.group)) {
      if (fchown(copy.get(), replaced.st_uid, replaced.st_gid) != 0) {
        // The owner of the replaced file keeps it where the system allows
        // that; where it does not, the copy is the runner's, with the bits.
      }
    }
    const timespec times[2] = {{0, UTIME_OMIT}, source_status.st_mtim};
    if (error == 0 && futimens(copy.get(), times) != 0) error = errno;
    if (close(copy.release()) != 0 && error == 0) error = errno;
    if (error == 0 && posix_calls.rename(temporary_path, to.c_str()) != 0) error = errno;
    if (error != 0) posix_calls.unlink(temporary_path);
    temporary_active = 0;
  }
  if (error != 0) return Status::failed(reason_of(error));
  return Status::done();
}

}  // namespace korvale
