#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "base/exit_cleanup_posix.h"
#include "base/fatal_error.h"
#include "files/atomic_replace.h"
#include "files/system_files_posix.h"
#include "names/name_cache_posix.h"
#include "os/descriptor_posix.h"
#include "os/posix_calls.h"
#include "os/replacement_file_posix.h"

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

/// An error that says only that nothing stands under the name.
bool is_missing(int error) { return error == ENOENT || error == ENOTDIR; }

[[noreturn]] void cannot_read(const std::string& path, int error) {
  throw FatalError("The file " + usable(path) + " could not be read", reason(error));
}

/// What lstat(2) says of a name; std::nullopt when nothing stands there.
/// Any other error stops the run: a name that cannot be looked at is never
/// taken for a missing one.
std::optional<struct stat> looked_at(const std::string& path, Links links = Links::not_followed) {
  struct stat status {};
  const int looked = links == Links::followed ? posix_calls.stat(path.c_str(), &status)
                                               : posix_calls.lstat(path.c_str(), &status);
  if (looked == 0) return status;
  if (is_missing(errno)) return std::nullopt;
  cannot_read(path, errno);
}

long long nanoseconds(const struct timespec& time) {
  return static_cast<long long>(time.tv_sec) * 1000000000LL + time.tv_nsec;
}

/// FAT and exFAT keep no change time, and their file numbers are made up
/// from where an entry stands in its folder.
bool keeps_identities(long type) {
  constexpr long fat = 0x4d44;
  constexpr long exfat = 0x2011bab0;
  return type != fat && type != exfat;
}

Status sync_folder(const std::string& folder) {
  if (const int error = flush_folder(folder); error != 0) return Status::failed(reason(error));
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
    constexpr std::uint64_t whole = ~std::uint64_t{0};
    if (const int error = read_from(handle.get(), 0, whole, file.text); error != 0)
      file.status = Status::failed(reason(error));
    return file;
  }

  /// The text is the new file of a later replace(): it stays on the list
  /// of replacement files until replace() renames it or erase() removes it,
  /// and goes if the process ends first.
  Status write_text(const std::string& folder, std::string_view name, std::string_view text) override {
    const std::string path = joined(folder, name);
    drop_pending(path);
    auto file = std::make_unique<ReplacementFile>(ReplacementFile::Named{path}, 0666);
    int error = file->error();
    if (error == 0) error = file->write(text);
    if (error == 0) {
      names_.added(folder, std::string(name));
      pending_.push_back({std::move(file), true});
      return Status::done();
    }
    file->roll_back();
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

  Status put_back(const std::string& from_folder, std::string_view name,
                  const std::string& to_folder) override {
    const std::string from = joined(from_folder, name);
    const std::string to = joined(to_folder, name);
    const std::optional<struct stat> kept = looked_at(from);
    if (!kept || !S_ISREG(kept->st_mode)) return Status::failed(reason(ENOENT));
    // A kept file with another name (an earlier version put files back as
    // hard links) is copied, so that no write through the other name can
    // reach the file put back or the kept one.
    if (kept->st_nlink == 1) {
      if (posix_calls.rename(from.c_str(), to.c_str()) == 0) {
        names_.removed(from_folder, std::string(name));
        names_.added(to_folder, std::string(name));
        changed_folders_.insert(from_folder);
        changed_folders_.insert(to_folder);
        return Status::done();
      }
      if (errno != EXDEV) return Status::failed(reason(errno));
    }
    if (Status status = replace_file(from, to, CopyMode::of_source); !status.ok()) return status;
    copied(to_folder, to);
    names_.added(to_folder, std::string(name));
    return Status::done();
  }

  Status move(const std::string& from_folder, std::string_view from_name, const std::string& to_folder,
              std::string_view to_name) override {
    const std::string to = joined(to_folder, to_name);
    if (looked_at(to)) return Status::failed(reason(EEXIST));
    if (posix_calls.rename(joined(from_folder, from_name).c_str(), to.c_str()) != 0)
      return Status::failed(reason(errno));
    names_.removed(from_folder, std::string(from_name));
    names_.added(to_folder, std::string(to_name));
    changed_folders_.insert(from_folder);
    changed_folders_.insert(to_folder);
    return Status::done();
  }

  std::optional<Digest> digest(const std::string& folder, std::string_view name, Links links) override {
    const std::string path = joined(folder, name);
    // Not through a link unless asked, and never held up by a fifo.
    const int no_link = links == Links::followed ? 0 : O_NOFOLLOW;
    const Descriptor handle(
        posix_calls.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | no_link, 0));
    if (!handle.valid()) {
      if (is_missing(errno) || errno == ELOOP) return std::nullopt;
      cannot_read(path, errno);
    }
    struct stat status {};
    if (fstat(handle.get(), &status) != 0) cannot_read(path, errno);
    if (!S_ISREG(status.st_mode)) return std::nullopt;
    DigestBuilder builder;
    std::vector<char> buffer(std::size_t{1} << 16);
    for (;;) {
      const ssize_t count = read(handle.get(), buffer.data(), buffer.size());
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) cannot_read(path, errno);
      if (count == 0) return builder.finish();
      builder.add(buffer.data(), static_cast<std::size_t>(count));
    }
  }

  std::optional<FileIdentity> identity(const std::string& folder, std::string_view name, Links links) override {
    const std::string path = joined(folder, name);
    const std::optional<struct stat> status = looked_once(folder, name, links);
    if (!status || !S_ISREG(status->st_mode)) return std::nullopt;
    return FileIdentity{static_cast<unsigned long long>(status->st_dev),
                        static_cast<unsigned long long>(status->st_ino),
                        static_cast<long long>(status->st_size),
                        nanoseconds(status->st_mtim),
                        nanoseconds(status->st_ctim),
                        static_cast<unsigned long long>(status->st_nlink),
                        keeps_identities_on(status->st_dev, path)};
  }

  std::optional<FileStamp> stamp(const std::string& folder, std::string_view name) override {
    const std::optional<struct stat> status = looked_once(folder, name, Links::not_followed);
    if (!status || !S_ISREG(status->st_mode)) return std::nullopt;
    return FileStamp{static_cast<long long>(status->st_size), nanoseconds(status->st_mtim)};
  }

  EntryKind entry_kind(const std::string& folder, std::string_view name) override {
    const std::optional<struct stat> status = looked_once(folder, name, Links::not_followed);
    if (!status) return EntryKind::missing;
    if (S_ISREG(status->st_mode)) return EntryKind::file;
    if (S_ISDIR(status->st_mode)) return EntryKind::folder;
    return EntryKind::other;
  }

  /// Only what the store's file work changed since the last flush, and
  /// nothing else of the file system (the add-on's files that the lines
  /// before copied, another program's writes): each file copied and each
  /// text written, then each folder where a file was copied, renamed or
  /// erased, once however many changed there. The copies are flushed in
  /// batches: the disk is given all the bytes of a batch before the first
  /// of them is waited for. What fails stays for the next flush.
  Status flush(const std::string&) override {
    // The texts' writes start with the copies', so that the first flush
    // that waits takes them all to the disk at once.
    for (Pending& text : pending_) {
      if (text.unflushed && text.file->descriptor() >= 0)
        sync_file_range(text.file->descriptor(), 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    if (Status status = flush_copies(); !status.ok()) return status;
    for (Pending& text : pending_) {
      if (!text.unflushed) continue;
      if (const int error = text.file->flush(); error != 0) return Status::failed(reason(error));
      text.unflushed = false;
    }
    // Renames last once the folders on both sides are flushed.
    while (!changed_folders_.empty()) {
      if (Status status = sync_folder(*changed_folders_.begin()); !status.ok()) return status;
      changed_folders_.erase(changed_folders_.begin());
    }
    return Status::done();
  }

  Replaced replace(const std::string& folder, std::string_view from, std::string_view to) override {
    const std::string target = joined(folder, to);
    const auto written = find_pending(joined(folder, from));
    Replaced replaced;
    if (written != pending_.end()) {
      const Committed committed = written->file->commit(target, {.file = false, .folder = true});
      pending_.erase(written);
      replaced = {committed.renamed,
                  committed.error == 0 ? Status::done() : Status::failed(reason(committed.error))};
    } else if (posix_calls.rename(joined(folder, from).c_str(), target.c_str()) != 0) {
      replaced = {false, Status::failed(reason(errno))};
    } else {
      replaced = {true, sync_folder(folder)};
    }
    if (!replaced.renamed) return replaced;
    names_.removed(folder, std::string(from));
    names_.added(folder, std::string(to));
    return replaced;
  }

  Status erase(const std::string& folder, std::string_view name) override {
    const std::string path = joined(folder, name);
    if (const auto written = find_pending(path); written != pending_.end()) {
      const int error = written->file->roll_back();
      pending_.erase(written);
      if (error != 0) return Status::failed(reason(error));
    } else if (Status status = unlink_file(path); !status.ok()) {
      return status;
    }
    names_.removed(folder, std::string(name));
    changed_folders_.insert(folder);
    return Status::done();
  }

  Status remove_folder(const std::string& folder) override {
    if (posix_calls.rmdir(folder.c_str()) != 0 && errno != ENOENT) return Status::failed(reason(errno));
    names_.forget(folder);
    names_.forget(parent_of(folder));
    return Status::done();
  }

 private:
  /// looked_at() of an entry, once while the run tells no change of it.
  std::optional<struct stat> looked_once(const std::string& folder, std::string_view name, Links links) {
    const bool followed = links == Links::followed;
    if (const struct stat* known = names_.looked(folder, name, followed)) return *known;
    const std::optional<struct stat> status = looked_at(joined(folder, name), links);
    if (status) names_.saw(folder, name, followed, *status);
    return status;
  }

  /// A text written and not yet renamed into place.
  struct Pending {
    std::unique_ptr<ReplacementFile> file;
    /// Written since the last flush.
    bool unflushed = false;
  };

  std::vector<Pending>::iterator find_pending(const std::string& path) {
    return std::find_if(pending_.begin(), pending_.end(),
                        [&](const Pending& text) { return text.file->path() == path; });
  }

  /// Removes a text written under `path` that was not renamed.
  void drop_pending(const std::string& path) {
    const auto written = find_pending(path);
    if (written != pending_.end()) pending_.erase(written);
  }

  /// A whole copy with the source's bytes, modification time and permission
  /// bits, through a temporary file renamed over whatever stands there.
  Status copy(const std::string& from_folder, std::string_view name, const std::string& to_folder) {
    const std::string to = joined(to_folder, name);
    if (Status status = replace_file(joined(from_folder, name), to, CopyMode::of_source); !status.ok()) return status;
    names_.added(to_folder, std::string(name));
    copied(to_folder, to);
    return Status::done();
  }

  /// A file copied into `folder` under `path`: its bytes and its entry wait
  /// for the next flush.
  void copied(const std::string& folder, const std::string& path) {
    unflushed_copies_.push_back(path);
    changed_folders_.insert(folder);
  }

  /// Flushes the files copied since the last flush, a batch at a time: the
  /// writes of a whole batch start before the first flush of one waits.
  Status flush_copies() {
    constexpr std::size_t batch = 64;
    while (!unflushed_copies_.empty()) {
      const std::size_t count = std::min(batch, unflushed_copies_.size());
      std::vector<int> opened;
      int error = 0;
      for (std::size_t i = 0; i < count && error == 0; ++i) {
        const int handle =
            posix_calls.open(unflushed_copies_[i].c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0);
        // A copy erased or renamed since needs no flush of its own: its
        // folder's flush holds what became of it.
        if (handle < 0 && errno != ENOENT) error = errno;
        if (handle < 0) continue;
        sync_file_range(handle, 0, 0, SYNC_FILE_RANGE_WRITE);
        opened.push_back(handle);
      }
      for (const int handle : opened) {
        if (error == 0 && posix_calls.fsync(handle) != 0) error = errno;
        close(handle);
      }
      if (error != 0) return Status::failed(reason(error));
      unflushed_copies_.erase(unflushed_copies_.begin(), unflushed_copies_.begin() + static_cast<long>(count));
    }
    return Status::done();
  }

  /// Whether the file system of a device keeps what FileIdentity needs,
  /// asked once per device.
  bool keeps_identities_on(unsigned long long device, const std::string& path) {
    const auto known = identities_kept_.find(device);
    if (known != identities_kept_.end()) return known->second;
    struct statfs system {};
    const bool kept = statfs(path.c_str(), &system) == 0 && keeps_identities(static_cast<long>(system.f_type));
    identities_kept_.emplace(device, kept);
    return kept;
  }

  FolderNameCache& names_;
  std::map<unsigned long long, bool> identities_kept_;
  std::set<std::string> changed_folders_;
  /// The files copied since the last flush, by path.
  std::vector<std::string> unflushed_copies_;
  std::vector<Pending> pending_;
};

}  // namespace

std::unique_ptr<StoreFiles> make_posix_store_files(FolderNameCache& names) {
  return std::make_unique<PosixStoreFiles>(names);
}

}  // namespace korvale
