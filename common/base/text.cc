/*
 * Converts between Windows-1252 and UTF-8 and makes texts fit to show. The table of high code
 * points drives the way to UTF-8, and the way back looks characters up in a map made by running
 * that conversion on each byte from 0x80 up, so the two directions agree.
 */
#include "base/text.h"

#include <array>
#include <cstdint>
#include <map>

namespace korvale {

namespace {

// Code points of the bytes 0x80 to 0x9F; the rest of Windows-1252 equals Latin-1.
constexpr std::array<std::uint16_t, 32> cp1252_high{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool is_control(unsigned char byte) {
  // The undefined bytes map to C1 control codes, which some terminals obey.
  return byte < 32 || byte == 127 || byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 ||
         byte == 0x9D;
}

void append_utf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    // Three bytes reach U+FFFF, enough for the 16-bit table: 0x20AC splits into 2, 0x02 and 0x2C,
    // giving E2 82 AC.
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

std::string printable(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    if (is_control(static_cast<unsigned char>(c))) c = '?';
  }
  return shown;
}

std::string utf8_from_cp1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Byte 0x80 takes entry 0 and 0x9F entry 31; other bytes are their own code point.
    append_utf8(out, byte >= 0x80 && byte < 0xA0 ? cp1252_high[byte - 0x80] : byte);
  }
  return out;
}

std::string cp1252_from_utf8(std::string_view text) {
  // Built once, on the first call. std::less<> lets find() take a string_view without making a
  // string of it.
  static const std::map<std::string, char, std::less<>> codes = [] {
    std::map<std::string, char, std::less<>> table;
    for (int code = 0x80; code <= 0xFF; ++code) {
      table.emplace(utf8_from_cp1252(std::string(1, static_cast<char>(code))), static_cast<char>(code));
    }
    return table;
  }();
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      out += text[i++];
      continue;
    }
    // A lead byte and the continuation bytes after it are looked up as one unit, so an unknown
    // character gives a single '?' however many bytes it has. The length starts at 1, so a stray
    // byte also moves the loop on.
    std::size_t length = 1;
    while (i + length < text.size() && (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80)
      ++length;
    const auto code = codes.find(text.substr(i, length));
    out += code != codes.end() ? code->second : '?';
    i += length;
  }
  return out;
}

std::string ascii_upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    // A plain range test, free of the locale; bytes from 0x80 up fall outside it whether char is
    // signed or not.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace korvale
