#pragma once

// The file work of the store of originals, behind one small interface, so
// that what the store keeps, its list and the order of a restore are the same
// on every platform and can be tried on folders held in memory. Folders and
// names are UTF-8 texts in the platform's form, as NameLookup gives them.

#include <memory>
#include <string>
#include <string_view>

#include "status.h"

namespace korvale {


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

  /// Copies a file into another folder under the same name, in place of any
  /// file of that name there: its bytes, modification time and permission
  /// bits (Windows: attributes). Not flushed. A copy that fails leaves no
  /// part of itself.
  virtual Status copy_into(const std::string& from_folder, std::string_view name,
                            const std::string& to_folder) = 0;

  /// Copies a file into another folder as copy_into() does, always through a
  /// new file under a temporary name beside the destination, renamed over
  /// whatever stands there: a reader sees the old file or the whole new one.
  /// One that fails leaves the destination as it was and no temporary file.
  virtual Status put_back(const std::string& from_folder, std::string_view name,
                           const std::string& to_folder) = 0;

  /// What the store's file work wrote, copied or erased since the last flush
  /// (in the file system of the folder) reaches the disk.
  virtual Status flush(const std::string& folder) = 0;

  /// Renames a file over another of the same folder and flushes the folder,
  /// so the rename lasts.
  virtual Status replace(const std::string& folder, std::string_view from, std::string_view to) = 0;

  /// Erases a file; one that is not there is no failure.
  virtual Status erase(const std::string& folder, std::string_view name) = 0;

  /// Removes an empty folder; one that is not there is no failure.
  virtual Status remove_folder(const std::string& folder) = 0;
};

}  // namespace korvale
