#pragma once

// The file work of the store of originals, behind one small interface, so
// that what the store keeps, its list and the order of a restore are the same
// on every platform and can be tried on folders held in memory. Folders and
// names are UTF-8 texts in the platform's form, as NameLookup gives them.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "status.h"

namespace korvale {


/// What replace() did: whether the file stands under the new name, even when
/// the flush that follows the rename failed.
struct Replaced {
  bool renamed = false;
  Status status = Status::done();
};

/// What stands under a name, the name itself looked at (a link is not
/// followed).
enum class EntryKind { missing, file, folder, other };

/// What tells one version of a file from another cheaply: its size and its
/// modification time (nanoseconds since 1970), which a copy carries over.
struct FileStamp {
  long long size = 0;
  long long mtime = 0;

  bool operator==(const FileStamp&) const = default;
};

/// The name of the temporary file of put_back(), in the folder it is given.
inline constexpr std::string_view put_back_temporary = "put-back.tmp";

struct TextFile {
  bool exists = false;
  std::string text;
  /// Set when the file exists but cannot be read.
  Status status = Status::done();
};

class StoreFiles {
 public:
  virtual ~StoreFiles() = default;

  /// A folder joined with a name in it.
  virtual std::string joined(const std::string& folder, std::string_view name) const = 0;

  /// Makes a folder whose parent exists, and flushes its entry; a folder that
  /// exists already is no failure.
  virtual Status make_folder(const std::string& folder) = 0;

  virtual TextFile read_text(const std::string& folder, std::string_view name) = 0;

  /// Writes a new file in place of any file of that name; not flushed.
  virtual Status write_text(const std::string& folder, std::string_view name, std::string_view text) = 0;

  /// Makes an empty file under `name` in `folder` and removes it, to learn
  /// that the file work can both write and erase there. However the process
  /// ends, the file is not left: the signals that end a run wait until it is
  /// gone (POSIX), and the system removes it when its handle closes
  /// (Windows). A file that stood under the name goes too.
  virtual Status probe(const std::string& folder, std::string_view name) = 0;

  /// Copies a file into another folder under the same name, in place of any
  /// file of that name there: its bytes, modification time and permission
  /// bits (Windows: attributes). Not flushed. A copy that fails leaves no
  /// part of itself.
  virtual Status copy_into(const std::string& from_folder, std::string_view name,
                            const std::string& to_folder) = 0;

  /// Puts a file back into another folder of the same file system, in place
  /// of whatever stands under its name there: as a second name of the same
  /// file (a hard link) where the file system allows it, so it needs no room
  /// on the disk, else as a copy (as copy_into() makes one). It is made as
  /// put_back_temporary in `temporary_folder` and renamed into place: a
  /// reader sees the old file or the whole new one. The file stays under
  /// its name in `from_folder`. One that fails leaves the destination as it
  /// was.
  virtual Status put_back(const std::string& from_folder, std::string_view name, const std::string& to_folder,
                          const std::string& temporary_folder) = 0;

  /// The stamp of a regular file (a link is not followed); std::nullopt when
  /// there is none under that name.
  virtual std::optional<FileStamp> stamp(const std::string& folder, std::string_view name) = 0;

  /// What stands under a name in a folder; a link is `other`.
  virtual EntryKind entry_kind(const std::string& folder, std::string_view name) = 0;

  /// What the store's file work wrote, copied or erased since the last flush
  /// (in the file system of the folder) reaches the disk.
  virtual Status flush(const std::string& folder) = 0;

  /// Renames a file over another of the same folder and flushes the folder,
  /// so the rename lasts.
  virtual Replaced replace(const std::string& folder, std::string_view from, std::string_view to) = 0;

  /// Erases a file; one that is not there is no failure.
  virtual Status erase(const std::string& folder, std::string_view name) = 0;

  /// Removes an empty folder; one that is not there is no failure.
  virtual Status remove_folder(const std::string& folder) = 0;
};

}  // namespace korvale
