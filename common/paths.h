#pragma once

// The installation path block of "ListOR.fil" and the byte read, the one way
// the programs look into data files.

#include <string>
#include <string_view>

namespace korvale {

/// The three folders of the installation path block. Each is a prefix to
/// which names are appended directly, so it ends with "\".
struct Folders {
  std::string simulator;
  std::string save;
  std::string addon;
};

inline constexpr const char* list_file_name = "ListOR.fil";

/// Offsets (0-based) of the three 64-byte path slots; 60 bytes of each are read.
inline constexpr long simulator_slot = 3008;
inline constexpr long save_slot = 3072;
inline constexpr long addon_slot = 3136;
inline constexpr int slot_text_length = 60;

/// The value 0 to 255 of the byte at a 1-based position of a file. A position
/// past the end, or a file that does not exist, reads as 0; the file is only
/// read, never created. Throws FatalError "Path not found" when a folder in
/// the name does not exist, and "Permission denied" when the file exists but
/// cannot be read. On POSIX the name is translated as for the built-in COPY
/// and ERASE (separators, drive letters, letter case, Windows-1252 names).
int read_byte(const std::string& file, long position);

/// Whether the file exists (a folder of that name does not count). Looked up
/// as the byte read looks it up; never creates anything.
bool file_exists(const std::string& file);

/// A text of at most `max_length` bytes from a 0-based offset, ended by the
/// first 0 byte (not included). One byte read per byte.
std::string read_text(const std::string& file, long offset, int max_length);

/// The three folder texts as they stand in "ListOR.fil" of the current folder.
Folders read_path_block();

/// A folder text made fit for use: throws FatalError naming "ListOR.fil" and
/// the folder (e.g. "simulator folder") when it is empty (telling, too, when
/// there is no "ListOR.fil" in the current folder), and appends the separator
/// "\" when the text lacks a final "\" or "/".
std::string usable_folder(std::string text, std::string_view which);

}  // namespace korvale
