#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <utility>

#include "dos_path.h"
#include "text.h"

namespace korvale {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

/// Letter case folded: ASCII, the Latin-1 capitals (U+00C0 to U+00DE but
/// U+00D7) and the four capitals Windows-1252 adds (S, OE, Z with caron, Y
/// with diaeresis). Every folded letter keeps its UTF-8 length.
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
    if (c == 0xC3 && next >= 0x80 && next <= 0x9E && next != 0x97) {
      out[++i] = static_cast<char>(next + 0x20);
    } else if (c == 0xC5 && (next == 0xA0 || next == 0x92 || next == 0xBD)) {
      out[++i] = static_cast<char>(next + 1);
    } else if (c == 0xC5 && next == 0xB8) {
      out[i] = static_cast<char>(0xC3);
      out[++i] = static_cast<char>(0xBF);
    }
  }
  return out;
}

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
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

std::string wine_prefix() {
  if (const char* prefix = std::getenv("WINEPREFIX"); prefix != nullptr && *prefix != '\0') return prefix;
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') {
    const passwd* user = getpwuid(getuid());
    home = user != nullptr ? user->pw_dir : "";
  }
  return std::string(home) + "/.wine";
}

/// A host folder ("" for the current one) joined with an entry name.
std::string joined(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  if (folder.back() == '/') return folder + std::string(name);
  return folder + "/" + std::string(name);
}

std::string usable(const std::string& folder) { return folder.empty() ? "." : folder; }

bool is_folder(const std::string& path) {
  struct stat status {};
  return stat(usable(path).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool is_entry(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

/// The name under which `wanted` stands in `folder`: the exact name when that
/// entry exists, else the first (in byte order) that differs only in letter
/// case; std::nullopt when there is none. `folder_wanted` takes folders only.
std::optional<std::string> entry_name(const std::string& folder, const std::string& wanted,
                                      bool folder_wanted) {
  const auto fits = [&](std::string_view name) {
    const std::string path = joined(folder, name);
    return folder_wanted ? is_folder(path) : is_entry(path);
  };
  if (fits(wanted)) return wanted;
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(usable(folder).c_str()), closedir);
  if (!dir) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if ((!found || name < *found) && same_name_ignoring_case(name, wanted) && fits(name)) found = name;
  }
  return found;
}

/// A DOS name taken apart: the host folder it starts from ("" for the current
/// folder), the folder components after it and the last component.
struct DosParts {
  std::string start;
  std::string_view folders;
  std::string_view last;
};

DosParts parts_of(std::string_view dos_name) {
  DosParts parts;
  if (dos_name.size() >= 2 && dos_name[1] == ':' && is_ascii_letter(dos_name[0])) {
    const char drive = static_cast<char>(dos_name[0] | 0x20);
    parts.start = wine_prefix() + "/dosdevices/" + drive + ":";
    dos_name.remove_prefix(2);
  } else if (!dos_name.empty() && is_separator(dos_name[0])) {
    parts.start = "/";
  }
  std::size_t last_separator = dos_name.size();
  while (last_separator > 0 && !is_separator(dos_name[last_separator - 1])) --last_separator;
  parts.folders = dos_name.substr(0, last_separator);
  parts.last = dos_name.substr(last_separator);
  return parts;
}

struct FoundFolder {
  std::string path;
  bool found = false;
};

/// Follows the folder components from the start folder. Past a missing one
/// the rest is appended as written.
FoundFolder follow(const DosParts& parts) {
  FoundFolder folder{parts.start, parts.start.empty() || is_folder(parts.start)};
  std::string_view rest = parts.folders;
  while (!rest.empty()) {
    std::size_t length = 0;
    while (length < rest.size() && !is_separator(rest[length])) ++length;
    if (length > 0) {
      std::string name = utf8_from_cp1252(rest.substr(0, length));
      if (folder.found) {
        const std::optional<std::string> existing = entry_name(folder.path, name, true);
        if (existing) name = *existing;
        folder.found = existing.has_value();
      }
      folder.path = joined(folder.path, name);
    }
    rest.remove_prefix(length == rest.size() ? length : length + 1);
  }
  return folder;
}

}  // namespace

HostName find_dos_name(std::string_view dos_name) {
  const DosParts parts = parts_of(dos_name);
  const FoundFolder folder = follow(parts);
  HostName host;
  host.folder_found = folder.found;
  if (parts.last.empty()) {
    // The name ends with a separator or is a bare drive: it names the folder.
    host.path = usable(folder.path);
    host.exists = folder.found;
    return host;
  }
  std::string name = utf8_from_cp1252(parts.last);
  if (folder.found) {
    if (std::optional<std::string> existing = entry_name(folder.path, name, false)) {
      name = std::move(*existing);
      host.exists = true;
    }
  }
  host.path = joined(folder.path, name);
  return host;
}

std::optional<std::string> find_dos_folder(std::string_view dos_name) {
  const FoundFolder folder = follow(parts_of(dos_name));
  if (!folder.found) return std::nullopt;
  return usable(folder.path);
}

bool same_name_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && folded(a) == folded(b);
}

bool matches_dos_pattern(std::string_view name, std::string_view pattern) {
  const std::string folded_name = folded(name);
  const std::string folded_pattern = folded(pattern);
  const auto [name_part, name_extension] = split_extension(folded_name);
  const auto [pattern_part, pattern_extension] = split_extension(folded_pattern);
  return glob_matches(name_part, pattern_part) && glob_matches(name_extension, pattern_extension);
}

}  // namespace korvale
