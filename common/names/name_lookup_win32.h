#pragma once

// The name lookup of Windows.

#include <memory>

#include "names/name_lookup.h"

namespace korvale {

/// How the names of a folder are matched against a pattern or a name.
enum class NameMatching {
  /// Long names only, by the commands' own rule (dos_names.h), whatever a
  /// file's attributes: what the built-in COPY and ERASE act on, the same on
  /// every platform. A copy lands on the entry whose long name differs from
  /// its own only in letter case, in that entry's spelling.
  long_names,
  /// The system's own wildcard search, which cmd.exe's COPY and ERASE use:
  /// it matches short 8.3 names too, so nothing they take escapes the keep.
  system_search,
};

class Win32FolderNames;

/// With `kept`, a lookup of long names finds them among the names the run
/// keeps of its folders (folder_names_win32.h); without, it asks the system
/// each time. The system's search keeps nothing.
std::unique_ptr<NameLookup> make_win32_name_lookup(NameMatching matching = NameMatching::long_names,
                                                   Win32FolderNames* kept = nullptr);

}  // namespace korvale
