/*
 * Splits DOS names, folds letter case and matches names against patterns with "*".
 * matches_dos_pattern() folds both texts and hands them to matches_folded_pattern(), which splits
 * each at its last dot and matches the name and extension parts separately.
 */
#include "base/dos_names.h"

#include <utility>

namespace korvale {

namespace {

/// "*" matches any run of bytes, every other byte only itself.
bool glob_matches(std::string_view text, std::string_view pattern) {
  std::size_t t = 0;
  std::size_t p = 0;
  std::size_t star = std::string_view::npos;
  std::size_t resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // On a mismatch the latest star takes in one more byte and matching restarts behind it. With
      // "abcbc" against "a*bc", the star first takes nothing, the pattern ends too early, and the
      // retries settle on the star taking "bc".
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

/// Name and extension, split at the last dot.
std::pair<std::string_view, std::string_view> split_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // A missing dot counts as an empty extension, so "*.*" matches "README", while "*" does not
  // match "name.ext".
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

}  // namespace

std::size_t last_component_start(std::string_view dos_name) {
  const std::size_t separator = dos_name.find_last_of("\\/");
  if (separator != std::string_view::npos) return separator + 1;
  return dos_name.size() >= 2 && dos_name[1] == ':' ? 2 : 0;
}

bool has_wildcard(std::string_view dos_name) {
  return dos_name.substr(last_component_start(dos_name)).find('*') != std::string_view::npos;
}

std::string folded(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c >= 'A' && c <= 'Z') {
      out[i] = static_cast<char>(c + ('a' - 'A'));
      continue;
    }
    if (i + 1 == out.size()) break;
    const auto next = static_cast<unsigned char>(out[i + 1]);
    // U+00C0 to U+00DE but U+00D7; S, OE and Z with caron; Y with diaeresis.
    if (c == 0xC3 && next >= 0x80 && next <= 0x9E && next != 0x97) {
      // The lower-case letter lies 0x20 higher in the second byte: C3 89 becomes C3 A9. Advancing
      // i steps over that byte, so it is not looked at as a character of its own.
      out[++i] = static_cast<char>(next + 0x20);
    } else if (c == 0xC5 && (next == 0xA0 || next == 0x92 || next == 0xBD)) {
      out[++i] = static_cast<char>(next + 1);
    } else if (c == 0xC5 && next == 0xB8) {
      // This capital's lower-case form has another lead byte, so both bytes change: C5 B8 becomes
      // C3 BF.
      out[i] = static_cast<char>(0xC3);
      out[++i] = static_cast<char>(0xBF);
    }
  }
  return out;
}

bool same_name_ignoring_case(std::string_view a, std::string_view b) {
  // Comparing sizes first is sound because folding keeps the length, and it spares folding names
  // that cannot be equal.
  return a.size() == b.size() && folded(a) == folded(b);
}

bool matches_dos_pattern(std::string_view name, std::string_view pattern) {
  return matches_folded_pattern(folded(name), folded(pattern));
}

bool matches_folded_pattern(std::string_view folded_name, std::string_view folded_pattern) {
  const auto [name_part, name_extension] = split_extension(folded_name);
  const auto [pattern_part, pattern_extension] = split_extension(folded_pattern);
  return glob_matches(name_part, pattern_part) && glob_matches(name_extension, pattern_extension);
}

}  // namespace korvale
