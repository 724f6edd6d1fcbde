#pragma once

// How a name written the DOS way is found on a POSIX file system, and the
// names of the folders a run uses, kept for the whole run. The byte read, the
// built-in COPY and ERASE and the keep of the simulator's own files all look
// names up here, so they see the same files.

#include <sys/stat.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvale {

struct HostName {
  /// The host path: the folder as found, plus the last component as found
  /// (an existing entry whose name differs only in letter case), or as
  /// written (converted to UTF-8) when no such entry exists.
  std::string path;
  /// The folder as found, and the last component as above; `name` is empty
  /// when the DOS name ends with a separator (it names the folder).
  std::string folder;
  std::string name;
  /// Whether every folder on the way was found.
  bool folder_found = false;
  /// Whether the last component names an existing entry.
  bool exists = false;
};

/// A host folder ("" for the current one) joined with an entry name.
std::string joined(const std::string& folder, std::string_view name);

/// A host folder as the system takes it: "" is the current folder.
std::string usable(const std::string& folder);

/// The Wine prefix whose drive folders "X:" names stand for: WINEPREFIX, or
/// "$HOME/.wine". Throws FatalError when neither is set.
std::string wine_prefix();

/// The names of the folders a run looks into. A folder is read once, at its
/// first lookup, and its names are kept, folded for letter case, for the rest
/// of the run, so that a lookup reads no folder. What may change a folder
/// while a run goes on, and how the names follow:
/// - the built-in COPY and ERASE and the keep tell of every entry they add or
///   remove (`added`, `removed`);
/// - a line run by an outside interpreter (COMSPEC) may change its folder in
///   any way: that folder is read again at its next lookup (`forget`);
/// - the player or another program: not seen until the next run.
/// Only "no such entry" reads as missing: any other error of the system while
/// a folder is listed or an entry looked at throws FatalError "The folder X
/// could not be read" (or "The file X ...") with the system's reason.
class FolderNameCache {
 public:
  /// Splits at "\" and "/"; a leading "X:" is Wine's drive folder
  /// "${WINEPREFIX:-$HOME/.wine}/dosdevices/x:"; a leading separator is the
  /// root folder; anything else is relative to the current folder. Each
  /// component is converted from Windows-1252 to UTF-8 and found regardless
  /// of letter case, the exact name first.
  HostName find(std::string_view dos_name);
  /// The host folder of the folder part of a DOS name (everything before the
  /// last separator, or the drive); std::nullopt when a folder is missing.
  std::optional<std::string> find_folder(std::string_view dos_name);

  /// The entries of a host folder whose names equal `name` regardless of
  /// letter case: the exact one first, the others in byte order.
  std::vector<std::string> twins(const std::string& folder, std::string_view name);
  /// The regular files (links followed) of a host folder whose names match a
  /// DOS pattern (in UTF-8), in byte order.
  std::vector<std::string> matching_files(const std::string& folder, std::string_view pattern);
  /// Whether an entry of a host folder is a regular file (links followed).
  bool is_file(const std::string& folder, const std::string& name);
  /// Whether an entry of a host folder is a folder (links followed).
  bool is_folder(const std::string& folder, const std::string& name);
  /// Whether the names of a host folder are known and hold no entry that
  /// equals `name` regardless of letter case.
  bool is_absent(const std::string& folder, std::string_view name);

  void added(const std::string& folder, const std::string& name);
  void removed(const std::string& folder, const std::string& name);
  void forget(const std::string& folder);

  /// What stat(2) (links followed) or lstat(2) said of an entry of a host
  /// folder when the run last looked, as long as the run has told no change
  /// of that name (in any letter case) or its folder since; null otherwise.
  /// So a file is looked at once per run and per name by everyone who asks.
  const struct stat* looked(const std::string& folder, std::string_view name, bool followed) const;
  /// What a look at an entry found.
  void saw(const std::string& folder, std::string_view name, bool followed, const struct stat& status);

  /// A line that tells nothing of what it changes (an outside
  /// interpreter's) is about to run: nothing read of a file before holds.
  /// The built-in commands tell each file they write or erase instead.
  void line_runs() { forgotten_ = ++changes_; }
  /// A count that changes whenever the entry `name` of a host folder (in
  /// any letter case) is told added or removed, or any folder is forgotten
  /// or an outside line runs:
  /// what was read of that file while it stays the same still holds.
  unsigned long long changes_of(const std::string& folder, std::string_view name) const;

 private:
  enum class Type { unknown, file, folder, other };
  struct Entry {
    std::string name;
    Type type;
  };
  struct Folder {
    bool readable = false;
    /// Entries by their folded names; twins share a key.
    std::map<std::string, std::vector<Entry>, std::less<>> entries;
  };
  struct Resolved {
    std::string path;
    bool found = false;
  };

  Folder& folder(const std::string& path);
  Entry* entry(const std::string& folder, std::string_view name);
  /// `folder_wanted` says what a failure names: the folder or the file.
  Type type_of(const std::string& folder, Entry& entry, bool folder_wanted);
  std::optional<std::string> component(const std::string& folder, std::string_view name, bool folder_wanted);
  Resolved resolve_folder(std::string_view dos_folder_part, std::string_view drive);

  std::map<std::string, Folder, std::less<>> folders_;
  /// Folder parts of DOS names (as written, drive included) and where they lead.
  std::map<std::string, Resolved, std::less<>> resolved_;
  unsigned long long changes_ = 0;
  /// changes_ when a folder was last forgotten.
  unsigned long long forgotten_ = 0;
  /// changes_ when an entry was last told added or removed, by folder key
  /// and folded name.
  std::map<std::string, unsigned long long, std::less<>> entry_changes_;
  void entry_changed(const std::string& folder, std::string_view name);
  /// A look at an entry: what each kind of look found.
  struct Look {
    std::string name;
    bool followed;
    struct stat status;
  };
  /// By folder key, then by folded name.
  std::map<std::string, std::map<std::string, std::vector<Look>, std::less<>>, std::less<>> looks_;
};

}  // namespace korvale
