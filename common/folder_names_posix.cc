// The one place where the keep and restore look names up on POSIX: through
// the DOS name lookup that the byte read and the built-in COPY and ERASE use,
// so all of them see the same files.

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include "dos_path.h"
#include "folder_names.h"
#include "text.h"

namespace korvale {

namespace {

constexpr std::size_t npos = std::string_view::npos;

/// Where the last component of a DOS name starts: after the last separator,
/// or after a bare drive "X:".
std::size_t last_component_start(std::string_view name) {
  const std::size_t separator = name.find_last_of("\\/");
  if (separator != npos) return separator + 1;
  return name.size() >= 2 && name[1] == ':' ? 2 : 0;
}

std::string joined(const std::string& folder, std::string_view name) {
  return folder.back() == '/' ? folder + std::string(name) : folder + "/" + std::string(name);
}

bool has_type(const std::string& path, mode_t type) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && (status.st_mode & S_IFMT) == type;
}

/// The regular files of a folder (links followed), in byte order.
template <typename Wanted>
std::vector<std::string> regular_files(const std::string& folder, const Wanted& wanted) {
  std::vector<std::string> names;
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return names;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || !wanted(name)) continue;
    const bool regular = entry->d_type == DT_REG ||
                         ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) &&
                          has_type(joined(folder, name), S_IFREG));
    if (regular) names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

/// Letter case folded as same_name_ignoring_case() compares names: ASCII, the
/// Latin-1 capitals (U+00C0 to U+00DE but U+00D7) and the four capitals
/// Windows-1252 adds. Every folded letter keeps its UTF-8 length.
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

class PosixFolderNames : public FolderNames {
 public:
  FoundOperand find(std::string_view operand) override {
    const std::string_view last = operand.substr(last_component_start(operand));
    if (last.find('*') != npos) {
      std::optional<std::string> folder = find_dos_folder(operand);
      if (!folder) return {};
      return {FoundOperand::Kind::pattern, std::move(*folder), utf8_from_cp1252(last)};
    }
    const HostName host = find_dos_name(operand);
    if (!host.folder_found) return {};
    if (host.exists && has_type(host.path, S_IFDIR)) return {FoundOperand::Kind::folder, host.path};
    std::optional<std::string> folder = find_dos_folder(operand);
    if (!folder) return {};
    return {FoundOperand::Kind::name, std::move(*folder), host.path.substr(host.path.rfind('/') + 1),
            host.exists && has_type(host.path, S_IFREG)};
  }

  std::vector<std::string> matching(const std::string& folder, std::string_view pattern) override {
    return regular_files(folder, [&](std::string_view name) { return matches_dos_pattern(name, pattern); });
  }

  std::vector<std::vector<std::string>> files_named(const std::string& folder,
                                                    std::span<const std::string> names) override {
    std::multimap<std::string, std::size_t> wanted;
    for (std::size_t i = 0; i < names.size(); ++i) wanted.emplace(folded(names[i]), i);
    std::vector<std::vector<std::string>> found(names.size());
    // One reading of the folder for all the names; a file of one of them in
    // any letter case is taken.
    const auto is_wanted = [&](std::string_view name) { return wanted.count(folded(name)) != 0; };
    for (const std::string& name : regular_files(folder, is_wanted)) {
      for (auto [it, end] = wanted.equal_range(folded(name)); it != end; ++it) found[it->second].push_back(name);
    }
    return found;
  }

  std::string key(std::string_view name) const override { return folded(name); }
};

}  // namespace

std::unique_ptr<FolderNames> make_system_folder_names() { return std::make_unique<PosixFolderNames>(); }

}  // namespace korvale
