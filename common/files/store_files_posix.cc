#include <fcntl.h>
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
#include "name_cache_posix.h"
#include "posix_calls.h"
#include "system_files_posix.h"

namespace korvale {

namespace {

std::string reason(int error) { return reason_of(error); }

std::string parent_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

/// Removes a file; one that is not there is no failure.
Status unlink_file(const std::string& path) {
  if (posix_calls.unlink(path.c_str()) != 0 && errno != ENOENT) return Status::failed(reason(errno));
  return Status::done();
}

bool link_unsupported(int error) {
  return error == EPERM || error == ENOTSUP || error == EXDEV || error == EMLINK ||
         error == ENOSYS;
}

Status sync_folder(const std::string& folder) {
  const Descriptor handle(posix_calls.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  if (!handle.valid() || posix_calls.fsync(handle.get()) != 0) return Status::failed(reason(errno));
  return Status::done();
}

// Every file it adds or removes is told to the names the run keeps, so the
// lookups that follow see it.
class PosixStoreFiles : public StoreFiles {
 public:
  explicit PosixStoreFiles(FolderNameCache& names) : names_(names) {}

  std::string joined(const std::string& folder, std::string_view name) const override {
    return korvale::joined(folder, name);
  }

  Status make_folder(const std::string& folder) override {
    if (posix_calls.mkdir(folder.c_str(), 0777) == 0) {
      // The parent's names are read again when next looked into.
      names_.forget(parent_of(folder));
      return sync_folder(parent_of(folder));
    }
    const int error = errno;
    struct stat status {};
    if (error == EEXIST && stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return Status::done();
    return Status::failed(reason(error == EEXIST ? ENOTDIR : error));
  }

  TextFile read_text(const std::string& folder, std::string_view name) override {
    TextFile file;
    const Descriptor handle(
        posix_calls.open(joined(folder, name).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY, 0));
    if (!handle.valid()) {
      if (errno != ENOENT) {
        file.exists = true;
        file.status = Status::failed(reason(errno));
      }
      return file;
    }
    file.exists = true;
    char buffer[1 << 14];
    for (;;) {
      const ssize_t count = read(handle.get(), buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) file.status = Status::failed(reason(errno));
      if (count <= 0) return file;
      file.text.append(buffer, static_cast<std::size_t>(count));
    }
  }

  Status write_text(const std::string& folder, std::string_view name, std::string_view text) override {
    const std::string path = joined(folder, name);
    if (Status status = unlink_file(path); !status.ok()) return status;
    Descriptor handle(
        posix_calls.open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
    if (!handle.valid()) return Status::failed(reason(errno));
    int error = write_all(handle.get(), text.data(), text.size()) ? 0 : (errno != 0 ? errno : EIO);
    if (close(handle.release()) != 0 && error == 0) error = errno;
    if (error == 0) {
      names_.added(folder, std::string(name));
      written_.push_back(path);
      return Status::done();
    }
    posix_calls.unlink(path.c_str());
    names_.removed(folder, std::string(name));
    return Status::failed(reason(error));
  }

  Status probe(const std::string& folder, std::string_view name) override {
    const std::string path = joined(folder, name);
    const HeldCleanupSignals held;
    if (Status status = unlink_file(path); !status.ok()) return status;
    names_.removed(folder, std::string(name));
    const int made = posix_calls.open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (made < 0) return Status::failed(reason(errno));
    close(made);
    return unlink_file(path);
  }

  Status copy_into(const std::string& from_folder, std::string_view name,
                    const std::string& to_folder) override {
    return copy(from_folder, name, to_folder);
  }

  Status put_back(const std::string& from_folder, std::string_view name, const std::string& to_folder,
                  const std::string& temporary_folder) override {
    const std::string from = joined(from_folder, name);
    const std::string temporary = joined(temporary_folder, put_back_temporary);
    if (Status status = unlink_file(temporary); !status.ok()) return status;
    if (posix_calls.link(from.c_str(), temporary.c_str()) != 0) {
      // A file system without hard links (FAT, exFAT) gets a copy.
      if (!link_unsupported(errno)) return Status::failed(reason(errno));
      if (Status status = replace_file(from, temporary, CopyMode::of_source); !status.ok()) return status;
    }
    files_changed_ = true;
    const std::string to = joined(to_folder, name);
    if (posix_calls.rename(temporary.c_str(), to.c_str()) != 0) {
      const int error = errno;
      posix_calls.unlink(temporary.c_str());
      return Status::failed(reason(error));
    }
    // Where the file stood there already (a put back again after a failed
    // restore), the rename leaves both names: the temporary one goes.
    unlink_file(temporary).ignore_failure();
    names_.added(to_folder, std::string(name));
    return Status::done();
  }

  std::optional<FileStamp> stamp(const std::string& folder, std::string_view name) override {
    struct stat status {};
    if (lstat(joined(folder, name).c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return FileStamp{static_cast<long long>(status.st_size),
                     static_cast<long long>(status.st_mtim.tv_sec) * 1000000000LL + status.st_mtim.tv_nsec};
  }

  EntryKind entry_kind(const std::string& folder, std::string_view name) override {
    struct stat status {};
    if (lstat(joined(folder, name).c_str(), &status) != 0) {
      return errno == ENOENT || errno == ENOTDIR ? EntryKind::missing : EntryKind::other;
    }
    if (S_ISREG(status.st_mode)) return EntryKind::file;
    if (S_ISDIR(status.st_mode)) return EntryKind::folder;
    return EntryKind::other;
  }

  /// Files copied or erased since the last flush: the file system is flushed
  /// at once (one call for them all, however many). Only texts written: each
  /// of them, which spares the disk the add-on's files that the lines before
  /// copied and that no keep needs on disk.
  Status flush(const std::string& folder) override {
    const std::vector<std::string> written = std::exchange(written_, {});
    if (std::exchange(files_changed_, false)) {
      const Descriptor handle(posix_calls.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
      if (!handle.valid() || posix_calls.syncfs(handle.get()) != 0) return Status::failed(reason(errno));
      return Status::done();
    }
    for (const std::string& path : written) {
      const Descriptor handle(posix_calls.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY, 0));
      if (!handle.valid() || posix_calls.fsync(handle.get()) != 0) return Status::failed(reason(errno));
    }
    return Status::done();
  }

  Replaced replace(const std::string& folder, std::string_view from, std::string_view to) override {
    if (posix_calls.rename(joined(folder, from).c_str(), joined(folder, to).c_str()) != 0)
      return {false, Status::failed(reason(errno))};
    names_.removed(folder, std::string(from));
    names_.added(folder, std::string(to));
    return {true, sync_folder(folder)};
  }

  Status erase(const std::string& folder, std::string_view name) override {
    if (Status status = unlink_file(joined(folder, name)); !status.ok()) return status;
    names_.removed(folder, std::string(name));
    files_changed_ = true;
    return Status::done();
  }

  Status remove_folder(const std::string& folder) override {
    if (posix_calls.rmdir(folder.c_str()) != 0 && errno != ENOENT) return Status::failed(reason(errno));
    names_.forget(folder);
    names_.forget(parent_of(folder));
    return Status::done();
  }

 private:
  /// A whole copy with the source's bytes, modification time and permission
  /// bits, through a temporary file renamed over whatever stands there.
  Status copy(const std::string& from_folder, std::string_view name, const std::string& to_folder) {
    const std::string to = joined(to_folder, name);
    if (Status status = replace_file(joined(from_folder, name), to, CopyMode::of_source); !status.ok()) return status;
    names_.added(to_folder, std::string(name));
    files_changed_ = true;
    return Status::done();
  }

  FolderNameCache& names_;
  bool files_changed_ = false;
  std::vector<std::string> written_;
};

}  // namespace

std::unique_ptr<StoreFiles> make_posix_store_files(FolderNameCache& names) {
  return std::make_unique<PosixStoreFiles>(names);
}

}  // namespace korvale
