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

std::unique_ptr<NameLookup> make_win32_name_lookup(NameMatching matching = NameMatching::long_names);

}  // namespace korvale
