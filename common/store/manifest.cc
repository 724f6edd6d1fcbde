/*
 * Turns the list of kept and brought names into text and reads it back. manifest_text() writes a
 * heading of comment lines, then one line per entry; parse_manifest() skips the comments and stops
 * at the first line it cannot read. Escaping keeps a name on one line, whatever line ends it
 * holds.
 */
#include "manifest.h"

#include <optional>

namespace korvale {

namespace {

// The space belongs to the word: cutting off its size leaves exactly the name.
constexpr std::string_view kept_word = "kept ";
constexpr std::string_view brought_word = "brought ";

// Every line must start with "#", or parse_manifest() would take it for a damaged entry.
constexpr std::string_view heading =
    "# Korvale originals: the simulator's own files as they were before the\n"
    "# add-on's set-ups first replaced or erased them. \"kept NAME\": the file\n"
    "# is kept in the folder \"files\" beside this list. \"brought NAME\": the\n"
    "# simulator folder did not hold it, the add-on brought it. Run restore\n"
    "# from the add-on folder to put them back.\n";

std::string escaped(std::string_view name) {
  std::string text;
  for (char c : name) {
    switch (c) {
      // The backslash is doubled so that a name holding a backslash and an "n" does not read back
      // as a line feed.
      case '\\':
        text += "\\\\";
        break;
      case '\n':
        text += "\\n";
        break;
      // A bare CR at the end of a name would be cut off by the parser as part of a CR LF line end.
      case '\r':
        text += "\\r";
        break;
      default:
        text += c;
    }
  }
  return text;
}

/// std::nullopt when an escape is not one of the three.
std::optional<std::string> unescaped(std::string_view text) {
  std::string name;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      name += text[i];
      continue;
    }
    // Steps on to the letter after the backslash; a backslash that ends the text has none and is
    // refused.
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\':
        name += '\\';
        break;
      case 'n':
        name += '\n';
        break;
      case 'r':
        name += '\r';
        break;
      default:
        return std::nullopt;
    }
  }
  return name;
}

}  // namespace

std::string manifest_text(std::span<const ManifestEntry> entries) {
  std::string text(heading);
  for (const ManifestEntry& entry : entries) {
    text += entry.kind == ManifestEntry::Kind::kept ? kept_word : brought_word;
    text += escaped(entry.name);
    text += '\n';
  }
  return text;
}

ParsedManifest parse_manifest(std::string_view text) {
  ParsedManifest parsed;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without the check for npos, end + 1 would wrap to 0, nothing would be removed and the loop
    // would never end.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Counted before any line is skipped, so the number matches what an editor shows, heading
    // included.
    ++number;
    // An editor on Windows may have saved the list with CR LF line ends.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || line.starts_with('#')) continue;
    ManifestEntry entry;
    std::optional<std::string> name;
    if (line.starts_with(kept_word)) {
      name = unescaped(line.substr(kept_word.size()));
    } else if (line.starts_with(brought_word)) {
      entry.kind = ManifestEntry::Kind::brought;
      name = unescaped(line.substr(brought_word.size()));
    }
    // Catches a line with neither word, a bad escape and a word without a name. Entries read
    // before it stay in the result, so a caller must look at damaged_line.
    if (!name || name->empty()) {
      parsed.damaged_line = number;
      return parsed;
    }
    entry.name = std::move(*name);
    parsed.entries.push_back(std::move(entry));
  }
  return parsed;
}

}  // namespace korvale
