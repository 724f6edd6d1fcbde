#pragma once

// The store of originals: the folder "Korvale originals" inside a simulator
// folder. Before a command line overwrites or erases a file there for the
// first time, the file is kept in the store; a name the folder did not hold is
// noted as brought by the add-on. A name the store knows (letter case
// ignored) is never kept again, so the store holds what the folder held
// before the add-on first touched that name, whatever runs follow. restore
// puts every kept file back and erases every brought one.
//
// Order on disk, so that a run killed at any moment (or a power cut) leaves a
// store that restore can use: the kept files are written and flushed, then
// the list is written as a new file, flushed and renamed over the old one;
// only then does the line run. restore puts the files back and flushes them
// before it drops their names from the list, and drops the names before it
// deletes the kept files.

#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "manifest.h"
#include "name_lookup.h"
#include "store_files.h"

namespace korvale {

inline constexpr std::string_view store_folder_name = "Korvale originals";
inline constexpr std::string_view kept_folder_name = "files";
inline constexpr std::string_view manifest_name = "manifest.txt";

/// The message of the fatal error when a file cannot be kept.
inline constexpr const char* cannot_keep = "The simulator's own files could not be kept";

class Store {
 public:
  /// The store of a simulator folder (as NameLookup gives folders).
  Store(NameLookup& names, StoreFiles& files, std::string folder);

  /// Keeps what a command line is about to change in the simulator folder:
  /// `written`, the names a COPY writes (found there or not), and `erased`,
  /// the files an ERASE matches there. Writes nothing when the store knows
  /// every name. Throws FatalError (cannot_keep, with the name and the
  /// reason) when a file cannot be kept or the list cannot be written; the
  /// line must not run then.
  void keep(std::span<const std::string> written, std::span<const std::string> erased);

  struct Plan {
    /// Whether the list names anything.
    bool holds_anything = false;
    int put_back = 0;
    int erase = 0;
  };
  /// What restore() would do. Throws FatalError when the list cannot be read.
  Plan plan();

  struct Outcome {
    int put_back = 0;
    int erased = 0;
    /// A name (as the screen shows it) and the reason, for every name that
    /// failed; their kept files and lines stay in the store.
    std::vector<std::pair<std::string, std::string>> failures;
  };
  /// Puts every kept file back and erases every brought file that is present
  /// (and each file of a known name, in another letter case, that was not
  /// kept); then drops the names that succeeded from the store. Removes first
  /// what killed runs left: temporary files in the simulator folder and files
  /// of the store that its list does not name. The store goes when empty.
  Outcome restore();

  /// When the store names nothing: removes what killed runs left, and the
  /// store folder.
  void tidy();

 private:
  /// The names of one key (letter case ignored), which restore puts back or
  /// erases together: the kept ones of every letter case.
  struct NameGroup {
    std::string key;
    std::vector<std::string> kept;
  };

  /// Reads the list, once; a failed status says why it cannot be read.
  Status load();
  /// load(), throwing FatalError (`message`, with the list and the reason)
  /// when the list cannot be read.
  void load_or_throw(const char* message);
  /// Adds the keys of the names to the names the store knows.
  void know(std::span<const ManifestEntry> entries);

  // The steps of keep().
  /// The entries for what the list does not know yet: the erased files and
  /// the written names found in the folder as kept, the other written names
  /// as brought.
  std::vector<ManifestEntry> unknown_entries(std::span<const std::string> written,
                                             std::span<const std::string> erased);
  /// Makes the store's folders unless they are there; throws FatalError
  /// (cannot_keep, naming `first_name`) when it cannot, leaving no store.
  void make_store(const std::string& first_name);
  /// Copies the files of the kept entries into the store and returns their
  /// names; throws FatalError (cannot_keep) when one cannot be copied, the
  /// keep undone.
  std::vector<std::string> keep_originals(std::span<const ManifestEntry> fresh);
  /// Erases the copies of a failed keep, and the store when its list names
  /// nothing.
  void undo_keep(std::span<const std::string> copied);

  // The steps of restore().
  /// The names of the list by key, in the order of the list.
  std::vector<NameGroup> name_groups() const;
  /// Puts the kept files of a group back and erases the files of its key
  /// that were not kept; false when one of them failed.
  bool restore_group(const NameGroup& group, const std::multimap<std::string, std::string>& present,
                     Outcome& outcome);
  /// Drops the names of the `done` keys from the list, then their kept files;
  /// false (the failure noted) when the list cannot be written.
  bool forget(const std::set<std::string>& done, Outcome& outcome);

  void remove_leftovers();
  /// Removes the list and the store's folders, once the list names nothing.
  void drop_store();
  std::set<std::string> kept_names() const;
  /// Every file of the simulator folder by key.
  std::multimap<std::string, std::string> present_files();
  /// Writes the list with `entries` as a new file, flushes it with what was
  /// written before, and renames it over the old list.
  Status commit(std::span<const ManifestEntry> entries);

  NameLookup& names_;
  StoreFiles& files_;
  std::string folder_;
  std::string store_;
  std::string kept_;
  bool loaded_ = false;
  bool store_made_ = false;
  std::vector<ManifestEntry> entries_;
  std::set<std::string> known_;
};

}  // namespace korvale
