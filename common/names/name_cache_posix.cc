#include "names/name_cache_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/dos_names.h"
#include "base/fatal_error.h"
#include "base/text.h"
#include "os/descriptor_posix.h"
#include "os/posix_calls.h"

namespace korvale {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

/// One spelling for each folder, so that names told of reach the kept ones.
std::string key_of(std::string_view folder) {
  if (folder == ".") return {};
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  return std::string(folder);
}

[[noreturn]] void cannot_read(const std::string& folder) {
  throw FatalError("The folder " + usable(folder) + " could not be read", std::strerror(errno));
}

[[noreturn]] void cannot_read_file(const std::string& path) {
  throw FatalError("The file " + path + " could not be read", std::strerror(errno));
}

/// Whether the error of a stat says that nothing is there: no entry of that
/// name, or a file where a folder on the way was looked for. Any other error
/// tells nothing of the entry, and no lookup may take it for a missing one.
bool nothing_there(int error) { return error == ENOENT || error == ENOTDIR; }

bool is_dot_name(std::string_view name) { return name == "." || name == ".."; }

/// Whether a folder is there (links followed); throws FatalError when the
/// system cannot tell.
bool stat_is_folder(const std::string& path) {
  struct stat status {};
  if (posix_calls.stat(usable(path).c_str(), &status) == 0) return S_ISDIR(status.st_mode);
  if (!nothing_there(errno)) cannot_read(path);
  return false;
}

}  // namespace

std::string wine_prefix() {
  if (const char* prefix = std::getenv("WINEPREFIX"); prefix != nullptr && *prefix != '\0') return prefix;
  // The static programs cannot ask the user database for the home folder
  // (that needs the system's shared libraries at run time).
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') {
    throw FatalError("Neither WINEPREFIX nor HOME is set",
                     "A folder with a drive letter is found in the Wine prefix: set one of them.");
  }
  return std::string(home) + "/.wine";
}

std::string usable(const std::string& folder) { return folder.empty() ? "." : folder; }

std::string joined(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  if (folder.back() == '/') return folder + std::string(name);
  return folder + "/" + std::string(name);
}

FolderNameCache::Folder& FolderNameCache::folder(const std::string& path) {
  const std::string key = key_of(path);
  const auto known = folders_.find(key);
  if (known != folders_.end()) return known->second;
  Folder read;
  const int descriptor = posix_calls.open(usable(key).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (descriptor < 0) {
    // A folder that may be passed but not listed, or none: its names are
    // unknown. Anything else is an error that a lookup must not take for an
    // empty folder.
    if (errno == EACCES || errno == EPERM || errno == ENOENT || errno == ENOTDIR) return folders_[key];
    cannot_read(key);
  }
  const Descriptor listing(descriptor);
  read.readable = true;
  // The entries as the system gives them, a buffer at a time: the folder is
  // opened, read and closed, and nothing else is asked of it.
  constexpr std::size_t buffer_size = std::size_t{1} << 16;
  const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(buffer_size);
  for (;;) {
    const ssize_t count = getdents64(listing.get(), buffer.get(), buffer_size);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) cannot_read(key);
    if (count == 0) break;
    for (std::size_t at = 0; at < static_cast<std::size_t>(count);) {
      unsigned short length = 0;
      unsigned char kind = DT_UNKNOWN;
      std::memcpy(&length, buffer.get() + at + offsetof(struct dirent64, d_reclen), sizeof length);
      std::memcpy(&kind, buffer.get() + at + offsetof(struct dirent64, d_type), sizeof kind);
      if (length == 0) break;
      const std::string_view name(buffer.get() + at + offsetof(struct dirent64, d_name));
      at += length;
      if (is_dot_name(name)) continue;
      const Type type = kind == DT_REG ? Type::file : kind == DT_DIR ? Type::folder : Type::unknown;
      read.entries[folded(name)].push_back({std::string(name), type});
    }
  }
  return folders_[key] = std::move(read);
}

FolderNameCache::Entry* FolderNameCache::entry(const std::string& folder_path, std::string_view name) {
  Folder& read = folder(folder_path);
  const auto twins = read.entries.find(folded(name));
  if (twins == read.entries.end()) return nullptr;
  for (Entry& candidate : twins->second) {
    if (candidate.name == name) return &candidate;
  }
  return nullptr;
}

FolderNameCache::Type FolderNameCache::type_of(const std::string& folder_path, Entry& found,
                                               bool folder_wanted) {
  if (found.type == Type::unknown) {
    // A link, or a file system that gives no types: what it leads to counts.
    const std::string path = joined(folder_path, found.name);
    struct stat status {};
    if (posix_calls.stat(path.c_str(), &status) != 0) {
      // A link to nothing, or round in a loop, leads to no file or folder.
      if (!nothing_there(errno) && errno != ELOOP) folder_wanted ? cannot_read(path) : cannot_read_file(path);
      found.type = Type::other;
    } else {
      found.type = S_ISREG(status.st_mode)   ? Type::file
                   : S_ISDIR(status.st_mode) ? Type::folder
                                             : Type::other;
    }
  }
  return found.type;
}

std::vector<std::string> FolderNameCache::twins(const std::string& folder_path, std::string_view name) {
  std::vector<std::string> names;
  Folder& read = folder(folder_path);
  const auto found = read.entries.find(folded(name));
  if (found == read.entries.end()) return names;
  for (const Entry& twin : found->second) names.push_back(twin.name);
  std::sort(names.begin(), names.end());
  const auto exact = std::find(names.begin(), names.end(), name);
  if (exact != names.end()) std::rotate(names.begin(), exact, exact + 1);
  return names;
}

std::vector<std::string> FolderNameCache::matching_files(const std::string& folder_path,
                                                     std::string_view pattern) {
  std::vector<std::string> names;
  const std::string folded_pattern = folded(pattern);
  // Every name the pattern matches starts with what stands before its first
  // "*" or "."; the names are kept in the order of their folded forms, so only
  // the run of those that start so is tried (all of them for "*.flt").
  const std::string_view start =
      std::string_view(folded_pattern).substr(0, folded_pattern.find_first_of("*."));
  auto& entries = folder(folder_path).entries;
  for (auto kept = entries.lower_bound(start); kept != entries.end() && kept->first.starts_with(start);
       ++kept) {
    auto& [key, twins] = *kept;
    if (!matches_folded_pattern(key, folded_pattern)) continue;
    for (Entry& twin : twins) {
      if (type_of(folder_path, twin, false) == Type::file) names.push_back(twin.name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool FolderNameCache::is_file(const std::string& folder_path, const std::string& name) {
  Entry* found = entry(folder_path, name);
  return found != nullptr && type_of(folder_path, *found, false) == Type::file;
}

bool FolderNameCache::is_folder(const std::string& folder_path, const std::string& name) {
  Entry* found = entry(folder_path, name);
  return found != nullptr && type_of(folder_path, *found, true) == Type::folder;
}

bool FolderNameCache::is_absent(const std::string& folder_path, std::string_view name) {
  const Folder& read = folder(folder_path);
  return read.readable && read.entries.find(folded(name)) == read.entries.end();
}

const struct stat* FolderNameCache::looked(const std::string& folder_path, std::string_view name,
                                           bool followed) const {
  const auto folder = looks_.find(key_of(folder_path));
  if (folder == looks_.end()) return nullptr;
  const auto twins = folder->second.find(folded(name));
  if (twins == folder->second.end()) return nullptr;
  for (const Look& look : twins->second) {
    if (look.name == name && look.followed == followed) return &look.status;
  }
  return nullptr;
}

void FolderNameCache::saw(const std::string& folder_path, std::string_view name, bool followed,
                          const struct stat& status) {
  std::vector<Look>& twins = looks_[key_of(folder_path)][folded(name)];
  for (Look& look : twins) {
    if (look.name == name && look.followed == followed) {
      look.status = status;
      return;
    }
  }
  twins.push_back({std::string(name), followed, status});
}

void FolderNameCache::entry_changed(const std::string& folder_path, std::string_view name) {
  entry_changes_[key_of(folder_path) + '/' + folded(name)] = ++changes_;
}

unsigned long long FolderNameCache::changes_of(const std::string& folder_path, std::string_view name) const {
  const auto changed = entry_changes_.find(key_of(folder_path) + '/' + folded(name));
  return std::max(forgotten_, changed == entry_changes_.end() ? 0 : changed->second);
}

void FolderNameCache::added(const std::string& folder_path, const std::string& name) {
  entry_changed(folder_path, name);
  if (const auto looks = looks_.find(key_of(folder_path)); looks != looks_.end()) looks->second.erase(folded(name));
  const auto known = folders_.find(key_of(folder_path));
  if (known == folders_.end()) return;  // read when it is first looked into
  std::vector<Entry>& twins = known->second.entries[folded(name)];
  for (Entry& twin : twins) {
    if (twin.name == name) {
      twin.type = Type::file;
      return;
    }
  }
  twins.push_back({name, Type::file});
}

void FolderNameCache::removed(const std::string& folder_path, const std::string& name) {
  entry_changed(folder_path, name);
  if (const auto looks = looks_.find(key_of(folder_path)); looks != looks_.end()) looks->second.erase(folded(name));
  const auto known = folders_.find(key_of(folder_path));
  if (known == folders_.end()) return;
  const auto twins = known->second.entries.find(folded(name));
  if (twins == known->second.entries.end()) return;
  std::erase_if(twins->second, [&](const Entry& twin) { return twin.name == name; });
  if (twins->second.empty()) known->second.entries.erase(twins);
}

void FolderNameCache::forget(const std::string& folder_path) {
  forgotten_ = ++changes_;
  // A folder a line may have changed in any way: and through it, what
  // links lead to. Nothing looked at is taken for known.
  looks_.clear();
  folders_.erase(key_of(folder_path));
}

std::optional<std::string> FolderNameCache::component(const std::string& folder_path, std::string_view name,
                                                  bool folder_wanted) {
  if (!folder(folder_path).readable) {
    // A folder that may be passed but not listed: the exact name only.
    const std::string path = joined(folder_path, name);
    if (folder_wanted) return stat_is_folder(path) ? std::optional<std::string>(name) : std::nullopt;
    struct stat status {};
    if (posix_calls.lstat(path.c_str(), &status) == 0) return std::string(name);
    if (!nothing_there(errno)) cannot_read_file(path);
    return std::nullopt;
  }
  for (const std::string& twin : twins(folder_path, name)) {
    if (!folder_wanted || is_folder(folder_path, twin)) return twin;
  }
  return std::nullopt;
}

FolderNameCache::Resolved FolderNameCache::resolve_folder(std::string_view folder_part, std::string_view drive) {
  Resolved resolved;
  std::string_view rest = folder_part;
  if (!drive.empty()) {
    resolved.path = wine_prefix() + "/dosdevices/" + static_cast<char>(drive[0] | 0x20) + ":";
    rest.remove_prefix(2);
  } else if (!rest.empty() && is_separator(rest[0])) {
    resolved.path = "/";
  }
  const std::string key = resolved.path + '|' + std::string(folder_part);
  if (const auto known = resolved_.find(key); known != resolved_.end()) return known->second;

  resolved.found = resolved.path.empty() || stat_is_folder(resolved.path);
  while (!rest.empty()) {
    std::size_t length = 0;
    while (length < rest.size() && !is_separator(rest[length])) ++length;
    if (length > 0) {
      std::string name = utf8_from_cp1252(rest.substr(0, length));
      if (resolved.found && !is_dot_name(name)) {
        const std::optional<std::string> existing = component(resolved.path, name, true);
        if (existing) name = *existing;
        resolved.found = existing.has_value();
      }
      resolved.path = joined(resolved.path, name);
    }
    rest.remove_prefix(length == rest.size() ? length : length + 1);
  }
  resolved_.emplace(key, resolved);
  return resolved;
}

HostName FolderNameCache::find(std::string_view dos_name) {
  const bool drive = dos_name.size() >= 2 && dos_name[1] == ':' && is_ascii_letter(dos_name[0]);
  std::size_t start = last_component_start(dos_name);
  // "." and ".." name folders, as "EAW\" does: "..\" written without its
  // final separator is "..", and a COPY to it copies into that folder.
  if (is_dot_name(dos_name.substr(start))) start = dos_name.size();
  const Resolved folder_found = resolve_folder(dos_name.substr(0, start), drive ? dos_name.substr(0, 2) : "");
  const std::string_view last = dos_name.substr(start);
  HostName host;
  host.folder_found = folder_found.found;
  host.folder = folder_found.path;
  if (last.empty()) {
    // The name ends with a separator or is a bare drive: it names the folder.
    host.path = usable(folder_found.path);
    host.exists = folder_found.found;
    return host;
  }
  std::string name = utf8_from_cp1252(last);
  if (folder_found.found) {
    if (std::optional<std::string> existing = component(folder_found.path, name, false)) {
      name = std::move(*existing);
      host.exists = true;
    }
  }
  host.path = joined(folder_found.path, name);
  host.name = std::move(name);
  return host;
}

std::optional<std::string> FolderNameCache::find_folder(std::string_view dos_name) {
  const bool drive = dos_name.size() >= 2 && dos_name[1] == ':' && is_ascii_letter(dos_name[0]);
  const Resolved folder_found =
      resolve_folder(dos_name.substr(0, last_component_start(dos_name)), drive ? dos_name.substr(0, 2) : "");
  if (!folder_found.found) return std::nullopt;
  return usable(folder_found.path);
}

}  // namespace korvale
