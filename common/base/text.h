#pragma once

// Texts in this system are byte strings: every byte 1 to 255 read from a file
// is the Windows-1252 character with that code, as the simulator writes them.

#include <string>
#include <string_view>

namespace korvale {

/// The text with every control byte (1 to 31 and 127) replaced by '?', so that
/// a text read from a file can never act on the terminal. Bytes 128 to 255 stay.
std::string printable(std::string_view text);

/// The UTF-8 form of a Windows-1252 text. The five bytes that Windows-1252
/// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to U+0081 etc., as
/// Windows and Wine map them.
std::string utf8_from_cp1252(std::string_view text);

/// The Windows-1252 form of a UTF-8 text (a host file name); a character
/// that Windows-1252 lacks becomes '?'.
std::string cp1252_from_utf8(std::string_view text);

/// ASCII upper case of a text; other bytes unchanged.
std::string ascii_upper(std::string_view text);

}  // namespace korvale
