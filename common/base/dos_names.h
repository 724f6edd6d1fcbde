#pragma once

// Names written the DOS way ("C:\EAW\Frntline.dat", "..\EAW\P*.TPC"): how
// they split into folder and last component, and how a file name matches a
// pattern of the commands. Letter case is ignored throughout, as on Windows.

#include <cstddef>
#include <string>
#include <string_view>

namespace korvale {

/// Where the last component of a DOS name starts: after the last "\" or "/",
/// or after a bare drive "X:".
std::size_t last_component_start(std::string_view dos_name);

/// Whether the last component of a DOS name holds a "*".
bool has_wildcard(std::string_view dos_name);

/// The text with letter case folded: ASCII, and the Latin-1 letters and the
/// four capitals Windows-1252 adds, in UTF-8 (each keeps its length).
std::string folded(std::string_view text);

/// Whether two names are equal regardless of letter case.
bool same_name_ignoring_case(std::string_view a, std::string_view b);

/// Whether a file name matches a DOS pattern: "*" stands for any run of
/// characters within the name or within the extension, "*.*" for every name;
/// letter case is ignored.
bool matches_dos_pattern(std::string_view name, std::string_view pattern);

/// The same for a name and a pattern whose letter case is folded already.
bool matches_folded_pattern(std::string_view folded_name, std::string_view folded_pattern);

}  // namespace korvale
