/*
 * Carries out the store's file operations with Linux system calls and reports failures as text,
 * mostly that of errno; an empty Failure means success. Copies into the store and back out both go
 * through copy_to_new, which only creates new files, so its callers clear the name first or copy
 * under a temporary one. Neither copying nor write_text waits for the disk: flush does that for
 * the whole file system, and a caller that needs the bytes stored before replace renames a file
 * has to call it first.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "store_files.h"
#include "temporary_name.h"

namespace korvale {

namespace {

std::string reason(int error) { return std::strerror(error); }

// The folder must not be empty, since back() needs a character. "sim" and "sim/" both give "sim/"
// plus the name.
std::string joined_path(const std::string& folder, std::string_view name) {
  return folder.back() == '/' ? folder + std::string(name) : folder + "/" + std::string(name);
}

// The search starts before the last character, so a trailing slash does not count: "sim/files/"
// gives "sim", "sim" gives "." and "/sim" gives "/".
std::string parent_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Owns one descriptor and closes it at scope end. It cannot be copied, as two owners would close
// the same number twice; release() gives it up, so that the caller can check what close returns.
class Descriptor {
 public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  ~Descriptor() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  bool valid() const { return descriptor_ >= 0; }
  int get() const { return descriptor_; }
  int release() { return std::exchange(descriptor_, -1); }

 private:
  int descriptor_;
};

// One write may take only part of the bytes, so the loop moves on by what was taken. After false,
// callers report errno, or EIO where it is 0.
bool write_all(int to, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(to, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

/// Copies from the current offsets to the end; 0 or an errno value.
int copy_bytes(int from, int to) {
  bool in_kernel = true;
  while (in_kernel) {
    const ssize_t copied = copy_file_range(from, nullptr, to, nullptr, std::size_t{1} << 30, 0);
    if (copied > 0 || (copied < 0 && errno == EINTR)) continue;
    // These four mean that the kernel cannot copy between this pair of files, so the loop below
    // takes over; another error, such as a full disk, ends the copy.
    if (copied < 0 && errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
    // A count of 0 comes here too. Both ways move the same file offsets, so reading goes on where
    // the kernel stopped and at the end of the file returns 0 at once.
    in_kernel = false;
  }
  std::vector<char> buffer(std::size_t{1} << 16);
  for (;;) {
    const ssize_t count = read(from, buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errno;
    if (count == 0) return 0;
    if (!write_all(to, buffer.data(), static_cast<std::size_t>(count))) return errno != 0 ? errno : EIO;
  }
}

/// Copies a regular file into a new file, which must not exist: its bytes,
/// permission bits and times. A copy that fails is removed.
Failure copy_to_new(const std::string& from, const std::string& to) {
  // With O_NONBLOCK, opening a pipe that has no writer does not hang; the S_ISREG check then turns
  // it down.
  const Descriptor source(open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!source.valid()) return reason(errno);
  struct stat status {};
  if (fstat(source.get(), &status) != 0) return reason(errno);
  if (!S_ISREG(status.st_mode)) return "Not a regular file";
  Descriptor copy(open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600));
  if (!copy.valid()) return reason(errno);
  int error = copy_bytes(source.get(), copy.get());
  // Set only now and through the descriptor: the umask does not apply, and a source with mode 0444
  // still gets its bytes written first.
  if (error == 0 && fchmod(copy.get(), status.st_mode & 07777) != 0) error = errno;
  // The times come after the bytes, because writing would set a new modification time.
  const timespec times[2] = {status.st_atim, status.st_mtim};
  if (error == 0 && futimens(copy.get(), times) != 0) error = errno;
  // Closing can report a late write error, so it is checked here; an earlier error keeps
  // precedence.
  if (close(copy.release()) != 0 && error == 0) error = errno;
  if (error == 0) return std::nullopt;
  // Reached only once this call has created the file, so a file that was there before is never
  // removed.
  unlink(to.c_str());
  return reason(error);
}

/// Removes a file; one that is not there is no failure.
Failure unlink_file(const std::string& path) {
  if (unlink(path.c_str()) != 0 && errno != ENOENT) return reason(errno);
  return std::nullopt;
}

// Makes new and renamed entries of the folder last through a crash; the contents of its files are
// not covered.
Failure sync_folder(const std::string& folder) {
  const Descriptor handle(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!handle.valid() || fsync(handle.get()) != 0) return reason(errno);
  return std::nullopt;
}

class PosixStoreFiles : public StoreFiles {
 public:
  std::string joined(const std::string& folder, std::string_view name) const override {
    return joined_path(folder, name);
  }

  Failure make_folder(const std::string& folder) override {
    if (mkdir(folder.c_str(), 0777) == 0) return sync_folder(parent_of(folder));
    // Saved because stat may change errno. An existing folder counts as success; anything else
    // under that name is reported as ENOTDIR.
    const int error = errno;
    struct stat status {};
    if (error == EEXIST && stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return std::nullopt;
    return reason(error == EEXIST ? ENOTDIR : error);
  }

  // A file that is not there gives exists false and no failure. After a read error, text holds
  // what came before it, so callers must look at failure too.
  TextFile read_text(const std::string& folder, std::string_view name) override {
    TextFile file;
    const Descriptor handle(open(joined(folder, name).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!handle.valid()) {
      if (errno != ENOENT) file.failure = reason(errno);
      return file;
    }
    file.exists = true;
    char buffer[1 << 14];
    for (;;) {
      const ssize_t count = read(handle.get(), buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) file.failure = reason(errno);
      if (count <= 0) return file;
      file.text.append(buffer, static_cast<std::size_t>(count));
    }
  }

  // The old file is removed before the new text is written, so a failure leaves neither. Text that
  // must survive goes under another name first, then through replace.
  Failure write_text(const std::string& folder, std::string_view name, std::string_view text) override {
    const std::string path = joined(folder, name);
    if (Failure failure = unlink_file(path)) return failure;
    Descriptor handle(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
    if (!handle.valid()) return reason(errno);
    int error = write_all(handle.get(), text.data(), text.size()) ? 0 : (errno != 0 ? errno : EIO);
    if (close(handle.release()) != 0 && error == 0) error = errno;
    if (error == 0) return std::nullopt;
    unlink(path.c_str());
    return reason(error);
  }

  Failure copy_into(const std::string& from_folder, std::string_view name, const std::string& to_folder) override {
    const std::string to = joined(to_folder, name);
    // What a killed run left under this name goes first; the copy is new.
    if (Failure failure = unlink_file(to)) return failure;
    return copy_to_new(joined(from_folder, name), to);
  }

  // The copy is made in the target folder itself, since rename cannot cross file systems. The
  // rename swaps the file in one step, and until then the player's file stays as it was.
  Failure put_back(const std::string& from_folder, std::string_view name, const std::string& to_folder) override {
    const std::string temporary = joined(to_folder, temporary_name(static_cast<unsigned long>(getpid()), ++count_));
    if (Failure failure = copy_to_new(joined(from_folder, name), temporary)) return failure;
    if (rename(temporary.c_str(), joined(to_folder, name).c_str()) != 0) {
      const int error = errno;
      unlink(temporary.c_str());
      return reason(error);
    }
    return std::nullopt;
  }

  Failure flush(const std::string& folder) override {
    const Descriptor handle(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!handle.valid() || syncfs(handle.get()) != 0) return reason(errno);
    return std::nullopt;
  }

  // A failure from sync_folder comes after the rename, so the new name may already be in place.
  Failure replace(const std::string& folder, std::string_view from, std::string_view to) override {
    if (rename(joined(folder, from).c_str(), joined(folder, to).c_str()) != 0) return reason(errno);
    return sync_folder(folder);
  }

  Failure erase(const std::string& folder, std::string_view name) override { return unlink_file(joined(folder, name)); }

  // rmdir takes only an empty folder, so one that still holds a file is reported and kept.
  Failure remove_folder(const std::string& folder) override {
    if (rmdir(folder.c_str()) != 0 && errno != ENOENT) return reason(errno);
    return std::nullopt;
  }

 private:
  unsigned long count_ = 0;
};

}  // namespace

std::unique_ptr<StoreFiles> make_system_store_files() { return std::make_unique<PosixStoreFiles>(); }

}  // namespace korvale
