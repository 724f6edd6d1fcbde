#pragma once

// The file work of the store of originals, behind one small interface, so
// that what the store keeps, its list and the order of a restore are the same
// on every platform and can be tried on folders held in memory. Folders and
// names are UTF-8 texts in the platform's form, as NameLookup gives them.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/digest.h"
#include "base/status.h"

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

/// What tells that a file is the very file seen before, untouched since:
/// the file's own identity in its file system, its size, modification time
/// and change time (which no program can set back), and how many names it
/// has. `proves_unchanged` is false where the file system keeps no change
/// time or no lasting identity (FAT, exFAT): the same figures prove nothing
/// there.
struct FileIdentity {
  unsigned long long device = 0;
  unsigned long long file = 0;
  long long size = 0;
  long long mtime = 0;
  long long ctime = 0;
  unsigned long long links = 1;
  bool proves_unchanged = true;

  bool operator==(const FileIdentity&) const = default;
};

/// Whether a look at a name goes through a symbolic link there.
enum class Links { not_followed, followed };

/// The name of the temporary file of the put back of an earlier version, in
/// the store folder: a run killed then may have left it.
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

  /// Writes a new file in place of any file of that name; not flushed. It is
  /// a file of the run's until replace() renames it or erase() removes it:
  /// natively, a run that ends before then removes it too.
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

  /// Puts a kept file back into another folder of the same file system, in
  /// place of whatever stands under its name there, by renaming it: it
  /// leaves `from_folder`, needs no room on the disk, and no name of the
  /// store is ever the same file as a name of the destination. A file that
  /// has other names too (a hard link made by hand or by an earlier version)
  /// is copied instead, and stays in `from_folder`; so is one that cannot be
  /// renamed there (another file system). A reader sees the old file or the
  /// whole kept one. One that fails leaves both folders as they were.
  virtual Status put_back(const std::string& from_folder, std::string_view name,
                          const std::string& to_folder) = 0;

  /// Renames a file (or a folder, with all it holds) into another folder of
  /// the same file system under `to_name`, which must be free; nothing is
  /// copied. Not flushed.
  virtual Status move(const std::string& from_folder, std::string_view from_name, const std::string& to_folder,
                      std::string_view to_name) = 0;

  /// The digest of a regular file's bytes (a link is not followed, unless
  /// `links` says so: what a COPY reads from the add-on's folder is read
  /// through a link); std::nullopt when there is none under that name.
  /// Throws FatalError ("The file X could not be read", the reason) when it
  /// cannot be read.
  virtual std::optional<Digest> digest(const std::string& folder, std::string_view name,
                                       Links links = Links::not_followed) = 0;

  /// The identity of a regular file (a link is not followed, unless `links`
  /// says so); std::nullopt when there is none under that name. Throws
  /// FatalError as digest() does.
  virtual std::optional<FileIdentity> identity(const std::string& folder, std::string_view name,
                                               Links links = Links::not_followed) = 0;

  /// The stamp of a regular file (a link is not followed); std::nullopt when
  /// there is none under that name. Throws FatalError as digest() does when
  /// the name cannot be looked at.
  virtual std::optional<FileStamp> stamp(const std::string& folder, std::string_view name) = 0;

  /// What stands under a name in a folder; a link is `other`. Throws
  /// FatalError as digest() does when the name cannot be looked at (any
  /// error but a missing name or folder).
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
