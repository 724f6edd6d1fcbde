#pragma once

// The installation path block of "ListOR.fil": where the simulator, its
// campaign saves and the add-on live.

#include <string>
#include <string_view>

namespace korvale {

class ByteReader;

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

/// A text of at most `max_length` bytes from a 0-based offset, ended by the
/// first 0 byte (not included). One byte read per byte.
std::string read_text(ByteReader& files, const std::string& file, long offset, int max_length);

/// The three folder texts as they stand in "ListOR.fil" of the current folder.
Folders read_path_block(ByteReader& files);

/// A folder text made fit for use: throws FatalError naming "ListOR.fil",
/// the folder (e.g. "simulator folder") and the cause when it is empty, or
/// holds a control character, a double quote or one of `unsafe_characters`
/// (named, with why the interpreter cannot take it); appends the separator
/// when the text lacks a final "\" or "/": "/" for a Linux path (one that
/// starts with "/" and holds no "\"), else "\".
std::string usable_folder(std::string text, std::string_view which, std::string_view unsafe_characters = {});

/// The path block of the program's run, every folder it uses made fit for
/// use and checked to exist before anything runs. FatalError when there is
/// no "ListOR.fil" here, when it ends before the add-on folder's slot (with
/// its size), when a folder text cannot be used (usable_folder), and "Path
/// not found" when a folder does not exist (with where the reader looked for
/// it, ByteReader::where_looked_for). The save folder is
/// checked only when the program uses it. `refused_characters` are those the
/// interpreter cannot take in a folder (Interpreter::unsafe_characters).
enum class SaveFolder { unused, used };
Folders read_usable_folders(ByteReader& files, std::string_view refused_characters, SaveFolder save_folder);

}  // namespace korvale
