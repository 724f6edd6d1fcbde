// The store's file work with the system's own calls. Every text and copy is
// a replacement file (replacement_file_win32.h): its bytes are written
// through to the disk (FILE_FLAG_WRITE_THROUGH), so that a rename never
// shows a file whose bytes are not there yet, and every rename is written
// through too (MOVEFILE_WRITE_THROUGH). What write-through leaves in the
// cache is the files' own data (size, times, attributes): flush() brings
// that to the disk for every file written since the last flush.

#include <algorithm>
#include <map>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "base/fatal_error.h"
#include "base/utf8_win32.h"
#include "files/store_files.h"
#include "files/system_files_win32.h"
#include "names/folder_names_win32.h"
#include "os/file_facts_win32.h"
#include "os/replacement_file_win32.h"

namespace korvale {

namespace {

/// The attributes a kept file carries with it and gets back.
constexpr DWORD kept_attributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

std::wstring path_of(const std::string& folder, std::string_view name) {
  return joined(wide_from_utf8(folder), wide_from_utf8(name));
}

bool is_missing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

[[noreturn]] void cannot_read(const std::wstring& path, DWORD error) {
  throw FatalError("The file " + cp1252_from_wide(path) + " could not be read", reason_of(error));
}

/// The attributes of a name (a link is not followed); INVALID_FILE_ATTRIBUTES
/// when nothing stands there. Any other error stops the run: a name that
/// cannot be looked at is never taken for a missing one.
DWORD attributes_of(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return attributes;
  const DWORD error = GetLastError();
  if (!is_missing(error)) cannot_read(path, error);
  return INVALID_FILE_ATTRIBUTES;
}

long long from_file_time(const FILETIME& time) {
  const long long ticks = (static_cast<long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  // From 100-nanosecond ticks since 1601 to nanoseconds since 1970.
  constexpr long long ticks_to_1970 = 116444736000000000LL;
  return (ticks - ticks_to_1970) * 100;
}

/// A regular file opened for reading, not through a link; nullptr-like
/// INVALID_HANDLE_VALUE when none stands under the name.
HANDLE open_regular(const std::wstring& path, DWORD access, Links links) {
  const DWORD no_link = links == Links::followed ? 0 : FILE_FLAG_OPEN_REPARSE_POINT;
  const HANDLE handle =
      CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, no_link | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (!is_missing(error)) cannot_read(path, error);
  }
  return handle;
}

void set_attributes(const std::wstring& path, DWORD attributes) {
  attributes &= kept_attributes;
  SetFileAttributesW(path.c_str(), attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL);
}

/// Deletes a file, read-only or not; one that is not there is no failure.
Status delete_file(const std::wstring& path) {
  const DWORD error = delete_standing(path);
  return error == 0 ? Status::done() : Status::failed(reason_of(error));
}

/// Copies a file over `to` through a replacement file beside it, written
/// through to the disk: its bytes and times, then its attributes once it has
/// the name. A copy that fails leaves `to` as it was and no part of itself.
Status copy_over(const std::wstring& from, const std::wstring& to, ReadOnlyTarget read_only) {
  ReplacementFile copy(to);
  FileFacts facts;
  DWORD error = copy.error();
  if (error == 0) {
    // Closed before the rename, which may be over the source itself (a kept
    // file copied to drop its other names): an open file is not replaced.
    const HANDLE source_handle =
        CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (source_handle == INVALID_HANDLE_VALUE) return Status::failed(reason_of(GetLastError()));
    const OwnedHandle source(source_handle);
    if (!file_facts(source.get(), facts)) error = GetLastError();
    std::vector<char> buffer(std::size_t{1} << 16);
    while (error == 0) {
      DWORD count = 0;
      if (!ReadFile(source.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &count, nullptr)) {
        error = GetLastError();
      } else if (count == 0) {
        break;
      } else {
        error = copy.write(std::string_view(buffer.data(), count));
      }
    }
  }
  if (error == 0 && !SetFileTime(copy.handle(), &facts.created, &facts.accessed, &facts.written)) {
    error = GetLastError();
  }
  if (error == 0) error = copy.commit(to, read_only);
  if (error != 0) return Status::failed(reason_of(error));
  set_attributes(to, facts.attributes);
  return Status::done();
}

/// Brings what the cache holds of a file to the disk. FlushFileBuffers takes
/// a handle with write access, which a read-only file refuses: its attribute
/// goes for the open and is back before the flush, which then holds it too.
/// A file that has gone since is no failure.
Status flush_file(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return is_missing(error) ? Status::done() : Status::failed(reason_of(error));
  }
  const bool read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  if (read_only && !SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) {
    return Status::failed(reason_of(GetLastError()));
  }
  const HANDLE handle =
      CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD open_error = handle == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  if (read_only) SetFileAttributesW(path.c_str(), attributes);
  if (handle == INVALID_HANDLE_VALUE) {
    return is_missing(open_error) ? Status::done() : Status::failed(reason_of(open_error));
  }
  const OwnedHandle opened(handle);
  if (!FlushFileBuffers(opened.get())) return Status::failed(reason_of(GetLastError()));
  return Status::done();
}

class Win32StoreFiles : public StoreFiles {
 public:
  Win32StoreFiles(const unsigned long* lines_run, Win32FolderNames* names) : lines_run_(lines_run), names_(names) {}

  std::string joined(const std::string& folder, std::string_view name) const override {
    return utf8_from_wide(path_of(folder, name));
  }

  Status make_folder(const std::string& folder) override {
    looks_.clear();
    const std::wstring path = wide_from_utf8(folder);
    if (names_ != nullptr) names_->forget_parent_of(path);
    if (CreateDirectoryW(path.c_str(), nullptr)) return Status::done();
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return Status::done();
    }
    return Status::failed(reason_of(error));
  }

  TextFile read_text(const std::string& folder, std::string_view name) override {
    TextFile file;
    const HANDLE handle = CreateFileW(path_of(folder, name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (!is_missing(error)) file.status = Status::failed(reason_of(error));
      return file;
    }
    const OwnedHandle opened(handle);
    file.exists = true;
    constexpr std::uint64_t whole = ~std::uint64_t{0};
    if (const DWORD error = read_from(opened.get(), 0, whole, file.text); error != 0)
      file.status = Status::failed(reason_of(error));
    return file;
  }

  /// The text is the new file of a later replace(), which renames it, or
  /// of erase(), which deletes it. It is closed, so that it can be read.
  Status write_text(const std::string& folder, std::string_view name, std::string_view text) override {
    looks_.clear();
    const std::wstring path = path_of(folder, name);
    drop_pending(path);
    auto file = std::make_unique<ReplacementFile>(ReplacementFile::Named{path});
    DWORD error = file->error();
    if (error == 0) error = file->write(text);
    if (error == 0) error = file->close();
    if (error != 0) {
      forget(folder);
      return Status::failed(reason_of(error));
    }
    added(folder, name);
    pending_.push_back(std::move(file));
    written_.insert(path);
    return Status::done();
  }

  Status probe(const std::string& folder, std::string_view name) override {
    looks_.clear();
    const std::wstring path = path_of(folder, name);
    Status erased = delete_file(path);
    told(erased, folder, name, Told::removed);
    if (!erased.ok()) return erased;
    // The file goes when its handle closes, which the system does for a
    // process that is ended too. It is opened for deleting, so a folder
    // whose files cannot be erased fails here.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Status::failed(reason_of(GetLastError()));
    CloseHandle(handle);
    return Status::done();
  }

  Status copy_into(const std::string& from_folder, std::string_view name,
                    const std::string& to_folder) override {
    looks_.clear();
    const std::wstring to = path_of(to_folder, name);
    // A kept file may be read-only: the copy takes its place all the same.
    Status copied = copy_over(path_of(from_folder, name), to, ReadOnlyTarget::replaced);
    told(copied, to_folder, name, Told::added);
    if (!copied.ok()) return copied;
    written_.insert(to);
    return Status::done();
  }

  Status put_back(const std::string& from_folder, std::string_view name,
                  const std::string& to_folder) override {
    looks_.clear();
    const std::wstring from = path_of(from_folder, name);
    const std::wstring to = path_of(to_folder, name);
    const std::optional<FileIdentity> kept = identity(from_folder, name, Links::not_followed);
    if (!kept) return Status::failed(reason_of(ERROR_FILE_NOT_FOUND));
    // A kept file with another name is copied, so that no write through the
    // other name reaches the file put back or the kept one. A read-only file
    // is replaced as well: the kept file takes its place.
    if (kept->links == 1) {
      const DWORD error = rename_over(from, to, ReadOnlyTarget::replaced);
      if (error == 0) {
        removed(from_folder, name);
        added(to_folder, name);
        written_.insert(to);
        return Status::done();
      }
      forget(from_folder);
      forget(to_folder);
      if (error != ERROR_NOT_SAME_DEVICE) return Status::failed(reason_of(error));
    }
    Status copied = copy_over(from, to, ReadOnlyTarget::replaced);
    told(copied, to_folder, name, Told::added);
    if (!copied.ok()) return copied;
    written_.insert(to);
    return Status::done();
  }

  Status move(const std::string& from_folder, std::string_view from_name, const std::string& to_folder,
              std::string_view to_name) override {
    looks_.clear();
    const std::wstring to = path_of(to_folder, to_name);
    if (!MoveFileExW(path_of(from_folder, from_name).c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
      const DWORD error = GetLastError();
      forget(from_folder);
      forget(to_folder);
      return Status::failed(reason_of(error));
    }
    removed(from_folder, from_name);
    added(to_folder, to_name);
    return Status::done();
  }

  std::optional<Digest> digest(const std::string& folder, std::string_view name, Links links) override {
    const std::wstring path = path_of(folder, name);
    const HANDLE handle = open_regular(path, GENERIC_READ, links);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    const OwnedHandle opened(handle);
    FileFacts facts;
    if (!file_facts(opened.get(), facts)) cannot_read(path, GetLastError());
    if ((facts.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) return std::nullopt;
    DigestBuilder builder;
    std::vector<char> buffer(std::size_t{1} << 16);
    for (;;) {
      DWORD count = 0;
      if (!ReadFile(opened.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &count, nullptr))
        cannot_read(path, GetLastError());
      if (count == 0) return builder.finish();
      builder.add(buffer.data(), count);
    }
  }

  std::optional<FileIdentity> identity(const std::string& folder, std::string_view name, Links links) override {
    const std::wstring path = path_of(folder, name);
    // What a look found holds until this file work changes anything, and
    // until the run tells a change of that name (the built-in's lines tell
    // each file they write or erase) or, without the names of the run, until
    // the next line runs: each file is opened once, however often the keep
    // asks.
    unsigned long long changes = 0;
    if (names_ != nullptr) {
      changes = names_->changes_of(wide_from_utf8(folder), name);
    } else if (lines_run_ != nullptr) {
      changes = *lines_run_;
    } else {
      return look_at(folder, path, links);
    }
    const std::pair<std::wstring, bool> key{path, links == Links::followed};
    if (const auto known = looks_.find(key); known != looks_.end() && known->second.changes == changes)
      return known->second.found;
    std::optional<FileIdentity> found = look_at(folder, path, links);
    looks_.insert_or_assign(key, Look{changes, found});
    return found;
  }

 private:
  std::optional<FileIdentity> look_at(const std::string& folder, const std::wstring& path, Links links) {
    // A link followed may lead to a file of another volume; any other file
    // is on the volume of its folder, which is asked once.
    const bool through_link = links == Links::followed && [&] {
      const DWORD attributes = attributes_of(path);
      return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    }();
    const HANDLE handle = open_regular(path, FILE_READ_ATTRIBUTES, links);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    const OwnedHandle opened(handle);
    FileFacts facts;
    if (!file_facts(opened.get(), facts)) cannot_read(path, GetLastError());
    if ((facts.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) return std::nullopt;
    FileIdentity found;
    found.device = through_link ? volume_of(opened.get(), path) : folder_volume(folder, opened.get(), path);
    found.file = facts.index;
    found.size = facts.size;
    found.mtime = from_file_time(facts.written);
    found.links = facts.links;
    found.proves_unchanged =
        facts.changed != 0 && keeps_change_times(opened.get(), static_cast<DWORD>(found.device));
    found.ctime = facts.changed;
    return found;
  }

  DWORD volume_of(HANDLE opened, const std::wstring& path) {
    DWORD serial = 0;
    if (!volume_serial(opened, serial)) cannot_read(path, GetLastError());
    return serial;
  }

  /// The volume of the files of a folder. A folder that is no reparse point
  /// (junction, mount point, link) is on the volume of the folder holding
  /// it: the volume is asked, of the first file looked at, once for the
  /// nearest reparse point or root above the folder, and every folder on
  /// the way takes its answer.
  DWORD folder_volume(const std::string& folder, HANDLE opened, const std::wstring& path) {
    std::wstring at = full_folder_path(wide_from_utf8(folder));
    std::vector<std::wstring> way;
    DWORD serial = 0;
    for (;;) {
      if (const auto known = folder_volumes_.find(at); known != folder_volumes_.end()) {
        serial = known->second;
        break;
      }
      const DWORD attributes = GetFileAttributesW(at.c_str());
      // What cannot be looked at (a server's name above its shares, a folder
      // of no right) takes no answer.
      if (attributes != INVALID_FILE_ATTRIBUTES) way.push_back(at);
      const std::size_t separator = at.find_last_of(L"\\/", at.size() > 1 ? at.size() - 2 : 0);
      if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
          separator == std::wstring::npos) {
        serial = volume_of(opened, path);
        break;
      }
      // The parent keeps its separator when it is a root (C:\ and the like).
      const bool root = separator == 0 || at[separator - 1] == L':';
      at.resize(root ? separator + 1 : separator);
    }
    for (std::wstring& folder_on_the_way : way) folder_volumes_.emplace(std::move(folder_on_the_way), serial);
    return serial;
  }

 public:
  std::optional<FileStamp> stamp(const std::string& folder, std::string_view name) override {
    const std::wstring path = path_of(folder, name);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
      const DWORD error = GetLastError();
      if (!is_missing(error)) cannot_read(path, error);
      return std::nullopt;
    }
    if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) return std::nullopt;
    return FileStamp{(static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
                     from_file_time(data.ftLastWriteTime)};
  }

  EntryKind entry_kind(const std::string& folder, std::string_view name) override {
    const DWORD attributes = attributes_of(path_of(folder, name));
    if (attributes == INVALID_FILE_ATTRIBUTES) return EntryKind::missing;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return EntryKind::other;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::folder : EntryKind::file;
  }

  /// Each file written, copied or put back since the last flush, whatever its
  /// folder; one that fails stays for the next flush with those after it.
  /// Windows has no flush of a folder: the renames are written through, and
  /// an erase is left to the system.
  Status flush(const std::string&) override {
    for (auto path = written_.begin(); path != written_.end(); path = written_.erase(path)) {
      if (Status status = flush_file(*path); !status.ok()) return status;
    }
    return Status::done();
  }

  Replaced replace(const std::string& folder, std::string_view from, std::string_view to) override {
    looks_.clear();
    const std::wstring from_path = path_of(folder, from);
    const std::wstring to_path = path_of(folder, to);
    const auto written = find_pending(from_path);
    const DWORD error = written != pending_.end() ? (*written)->commit(to_path)
                                                  : rename_over(from_path, to_path, ReadOnlyTarget::refused);
    if (written != pending_.end()) pending_.erase(written);
    if (error != 0) {
      forget(folder);
      return {false, Status::failed(reason_of(error))};
    }
    removed(folder, from);
    added(folder, to);
    if (written_.erase(from_path) != 0) written_.insert(to_path);
    return {true, Status::done()};
  }

  Status erase(const std::string& folder, std::string_view name) override {
    looks_.clear();
    const std::wstring path = path_of(folder, name);
    Status erased = Status::done();
    if (const auto written = find_pending(path); written != pending_.end()) {
      const DWORD error = (*written)->roll_back();
      pending_.erase(written);
      if (error != 0) erased = Status::failed(reason_of(error));
    } else {
      erased = delete_file(path);
    }
    told(erased, folder, name, Told::removed);
    return erased;
  }

  Status remove_folder(const std::string& folder) override {
    looks_.clear();
    if (names_ != nullptr) {
      names_->forget(wide_from_utf8(folder));
      names_->forget_parent_of(wide_from_utf8(folder));
    }
    if (RemoveDirectoryW(wide_from_utf8(folder).c_str())) return Status::done();
    const DWORD error = GetLastError();
    if (is_missing(error)) return Status::done();
    return Status::failed(reason_of(error));
  }

 private:
  /// The names the run keeps of its folders, told of every entry this file
  /// work adds or removes; of a folder whose entries a failure leaves
  /// unsure, that it is to be listed again.
  enum class Told { added, removed };
  void told(const Status& status, const std::string& folder, std::string_view name, Told what) {
    if (!status.ok()) {
      forget(folder);
    } else if (what == Told::added) {
      added(folder, name);
    } else {
      removed(folder, name);
    }
  }
  void added(const std::string& folder, std::string_view name) {
    if (names_ != nullptr) names_->added(wide_from_utf8(folder), name);
  }
  void removed(const std::string& folder, std::string_view name) {
    if (names_ != nullptr) names_->removed(wide_from_utf8(folder), name);
  }
  void forget(const std::string& folder) {
    if (names_ != nullptr) names_->forget(wide_from_utf8(folder));
  }

  /// The count of the command lines run, when the run gives it; without it,
  /// nothing looked at is kept.
  const unsigned long* lines_run_;
  Win32FolderNames* names_;
  /// What identity() found, by path and whether links were followed, and
  /// the count of changes (of the name, or of the lines run) it holds for.
  struct Look {
    unsigned long long changes = 0;
    std::optional<FileIdentity> found;
  };
  std::map<std::pair<std::wstring, bool>, Look> looks_;
  /// The volume of each folder's files: a folder's files stay on its volume.
  std::map<std::wstring, DWORD, std::less<>> folder_volumes_;

  /// Whether the volume of an open file keeps a change time and lasting file
  /// numbers: only NTFS and ReFS do. Asked once per volume and run, since
  /// the question costs a call to the system for every file otherwise.
  bool keeps_change_times(HANDLE opened, DWORD volume) {
    const auto known = volumes_.find(volume);
    if (known != volumes_.end()) return known->second;
    wchar_t system_name[MAX_PATH + 1] = {};
    const bool keeps =
        GetVolumeInformationByHandleW(opened, nullptr, 0, nullptr, nullptr, nullptr, system_name, MAX_PATH + 1) &&
        (std::wstring_view(system_name) == L"NTFS" || std::wstring_view(system_name) == L"ReFS");
    // A volume without a serial number is asked again each time: two such
    // volumes would share one answer.
    if (volume != 0) volumes_.emplace(volume, keeps);
    return keeps;
  }

  std::vector<std::unique_ptr<ReplacementFile>>::iterator find_pending(const std::wstring& path) {
    return std::find_if(pending_.begin(), pending_.end(),
                        [&](const std::unique_ptr<ReplacementFile>& text) { return text->path() == path; });
  }

  /// Rolls back a text written under `path` that was not renamed.
  void drop_pending(const std::wstring& path) {
    const auto written = find_pending(path);
    if (written != pending_.end()) pending_.erase(written);
  }

  /// The texts written and not yet renamed into place or erased.
  std::vector<std::unique_ptr<ReplacementFile>> pending_;
  /// The files flush() has yet to bring to the disk, by name.
  std::set<std::wstring> written_;
  /// Whether each volume seen, by its serial number, keeps change times.
  std::map<DWORD, bool> volumes_;
};

}  // namespace

std::unique_ptr<StoreFiles> make_win32_store_files(const unsigned long* lines_run, Win32FolderNames* names) {
  return std::make_unique<Win32StoreFiles>(lines_run, names);
}

}  // namespace korvale
