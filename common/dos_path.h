#pragma once

// How a name written the DOS way ("C:\EAW\Frntline.dat", "..\EAW\P*.TPC")
// is found on a POSIX file system. Used by the byte read and by the built-in
// COPY and ERASE, so both see the same files.

#include <optional>
#include <string>
#include <string_view>

namespace korvale {

struct HostName {
  /// The host path: the folder as found, plus the last component as found
  /// (an existing entry whose name differs only in letter case), or as
  /// written (converted to UTF-8) when no such entry exists.
  std::string path;
  /// Whether every folder on the way was found.
  bool folder_found = false;
  /// Whether the last component names an existing entry.
  bool exists = false;
};

/// Splits at "\" and "/"; a leading "X:" is Wine's drive folder
/// "${WINEPREFIX:-$HOME/.wine}/dosdevices/x:"; a leading separator is the root
/// folder; anything else is relative to the current folder. Each component
/// is converted from Windows-1252 to UTF-8 and, when no entry of exactly that
/// name exists, looked up regardless of letter case.
HostName find_dos_name(std::string_view dos_name);

/// The folder part of a DOS name (everything before the last separator, or
/// the drive), found as above; std::nullopt when a folder is missing.
std::optional<std::string> find_dos_folder(std::string_view dos_name);

/// Whether two names are equal regardless of letter case (ASCII and the
/// Latin-1 letters of UTF-8 names).
bool same_name_ignoring_case(std::string_view a, std::string_view b);

/// Whether a file name matches a DOS pattern: "*" stands for any run of
/// characters within the name or within the extension, "*.*" for every name;
/// letter case is ignored.
bool matches_dos_pattern(std::string_view name, std::string_view pattern);

}  // namespace korvale
