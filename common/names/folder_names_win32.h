#pragma once

// The long names of the folders a run looks into on Windows, kept for the
// run, so that a name is found in memory and not by a search of its folder:
// under Wine each search opens the folder and, for a name spelt in another
// letter case than the file's, reads all of it.
//
// A folder is listed once, at its first lookup. What may change it while a
// run goes on, and how the names follow:
// - the built-in COPY and ERASE and the store's file work tell of every
//   entry they add or remove (`added`, `removed`), or of a folder whose
//   entries they cannot tell (`forget`: it is listed again at its next
//   lookup);
// - the player or another program: not seen by a pattern until the next
//   run. A name looked up alone is always asked of the system as well
//   (name_lookup_win32.cc): one that is gone reads as gone, and one that
//   stands there but not in the names kept has its folder listed again.
// A folder is known by its full path in capitals, however a line spells it.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/win32.h"

namespace korvale {

class Win32FolderNames {
 public:
  struct Entry {
    std::string name;
    bool folder = false;
  };

  /// Every entry of a folder but "." and "..", by its long name, in the
  /// order the folder lists them; none, and nothing kept, when the folder is
  /// not there. A listing that fails otherwise throws FatalError "The folder
  /// X could not be read".
  std::vector<Entry> entries(const std::wstring& folder);
  /// The entry whose long name equals `name` regardless of letter case, the
  /// one spelt so first; none when the folder lists none.
  std::optional<Entry> named(const std::wstring& folder, std::string_view name);

  void added(const std::wstring& folder, std::string_view name, bool is_folder = false);
  void removed(const std::wstring& folder, std::string_view name);
  void forget(const std::wstring& folder);
  /// The folder that holds a folder changed: the folder's own entry.
  void forget_parent_of(const std::wstring& folder);

  /// A count that changes whenever the entry `name` of a folder (in any
  /// letter case) is told added or removed, or the folder forgotten, whether
  /// its names are kept or not: what was read of that file while the count
  /// stays the same still holds.
  unsigned long long changes_of(const std::wstring& folder, std::string_view name) const;

 private:
  struct Folder {
    /// Entries by their folded names; names that differ only in letter case
    /// (a case-sensitive folder under Wine) share a key.
    std::map<std::string, std::vector<Entry>, std::less<>> by_key;
    /// The keys in the order the folder listed them, then as added, each
    /// once; a key whose entries went keeps its place, empty.
    std::vector<std::string> order;
  };

  /// The folder's names, listed when not yet known; null when it is not there.
  Folder* listed(const std::wstring& folder);
  /// The folder's names if they are known.
  Folder* known(const std::wstring& folder);

  void entry_changed(const std::wstring& key, std::string_view name);
  void folder_changed(const std::wstring& key);

  std::map<std::wstring, Folder, std::less<>> folders_;
  unsigned long long changes_ = 0;
  /// changes_ when a folder was last forgotten, by folder key; when an entry
  /// was last told added or removed, by folder key and folded name.
  std::map<std::wstring, unsigned long long, std::less<>> folder_changes_;
  std::map<std::pair<std::wstring, std::string>, unsigned long long, std::less<>> entry_changes_;
};

/// A folder's full path, without a final separator but at a root ("" is
/// the current folder); the folder as given when the system cannot tell.
std::wstring full_folder_path(const std::wstring& folder);

/// A folder's full path in capitals: the one name of a folder however it
/// is spelt.
std::wstring folder_key(const std::wstring& folder);

/// Every entry of a folder but "." and "..", by its long name (the search
/// is asked for no short names), in the order the folder lists them; none,
/// and `there` false, when the folder is not there. A listing that fails
/// otherwise throws FatalError "The folder X could not be read".
std::vector<Win32FolderNames::Entry> long_names_of(const std::wstring& folder, bool* there = nullptr);

}  // namespace korvale
