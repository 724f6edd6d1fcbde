#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dos_path.h"
#include "interpreter.h"
#include "text.h"

namespace korvale {

namespace {

constexpr std::size_t npos = std::string_view::npos;

void tell(const Say& say, std::string_view message) {
  if (say) say(printable(message));
}

std::string reason(int error) { return std::strerror(error); }

/// Where the last component of a DOS name starts: after the last separator,
/// or after a bare drive "X:".
std::size_t last_component_start(std::string_view name) {
  const std::size_t separator = name.find_last_of("\\/");
  if (separator != npos) return separator + 1;
  return name.size() >= 2 && name[1] == ':' ? 2 : 0;
}

bool has_wildcard(std::string_view name) { return name.substr(last_component_start(name)).find('*') != npos; }

/// A host folder (never empty) joined with an entry name.
std::string joined(const std::string& folder, std::string_view name) {
  return folder.back() == '/' ? folder + std::string(name) : folder + "/" + std::string(name);
}

std::string base_of(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool has_type(const std::string& path, mode_t type) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && (status.st_mode & S_IFMT) == type;
}

/// A host (UTF-8) name in Windows-1252, the text of messages; a character
/// without a Windows-1252 code shows as '?'.
std::string cp1252_name(std::string_view name) {
  static const std::map<std::string, char, std::less<>> codes = [] {
    std::map<std::string, char, std::less<>> table;
    for (int code = 0x80; code <= 0xFF; ++code) {
      table.emplace(utf8_from_cp1252(std::string(1, static_cast<char>(code))), static_cast<char>(code));
    }
    return table;
  }();
  std::string text;
  for (std::size_t i = 0; i < name.size();) {
    if (static_cast<unsigned char>(name[i]) < 0x80) {
      text += name[i++];
      continue;
    }
    std::size_t length = 1;
    while (i + length < name.size() && (static_cast<unsigned char>(name[i + length]) & 0xC0) == 0x80)
      ++length;
    const auto code = codes.find(name.substr(i, length));
    text += code != codes.end() ? code->second : '?';
    i += length;
  }
  return text;
}

/// Every entry of a folder but "." and "..", in byte order.
std::vector<std::string> entries_of(const std::string& folder) {
  std::vector<std::string> names;
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return names;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct NamedFile {
  std::string path;
  std::string name;
  /// The name as the command wrote it (the operand's folder as written), for messages.
  std::string shown;
};

/// What an operand names.
struct Found {
  enum class Kind { files, folder, no_path, no_file };
  Kind kind = Kind::no_file;
  std::vector<NamedFile> files;
  /// Kind::folder: the folder found.
  std::string folder = {};
};

/// The regular files (links followed) of a folder that match a pattern.
/// `shown_folder` is the folder as the operand wrote it, up to its separator.
std::vector<NamedFile> matching_files(const std::string& folder, std::string_view pattern,
                                      std::string_view shown_folder) {
  std::vector<NamedFile> files;
  for (const std::string& name : entries_of(folder)) {
    const std::string path = joined(folder, name);
    if (matches_dos_pattern(name, pattern) && has_type(path, S_IFREG)) {
      files.push_back({path, name, std::string(shown_folder) + cp1252_name(name)});
    }
  }
  return files;
}

Found find_files(const std::string& operand) {
  if (has_wildcard(operand)) {
    const std::optional<std::string> folder = find_dos_folder(operand);
    if (!folder) return {Found::Kind::no_path, {}};
    const std::size_t start = last_component_start(operand);
    std::vector<NamedFile> files =
        matching_files(*folder, utf8_from_cp1252(operand.substr(start)), operand.substr(0, start));
    if (files.empty()) return {Found::Kind::no_file, {}};
    return {Found::Kind::files, std::move(files)};
  }
  const HostName host = find_dos_name(operand);
  if (!host.folder_found) return {Found::Kind::no_path, {}};
  if (!host.exists) return {Found::Kind::no_file, {}};
  if (has_type(host.path, S_IFDIR)) return {Found::Kind::folder, {}, host.path};
  return {Found::Kind::files, {{host.path, base_of(host.path), operand}}};
}

class Descriptor {
 public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  ~Descriptor() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  bool valid() const { return descriptor_ >= 0; }
  int get() const { return descriptor_; }
  int release() { return std::exchange(descriptor_, -1); }

 private:
  int descriptor_;
};

bool write_all(int to, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(to, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

/// Copies from the current offsets to the end; 0 or an errno value.
int copy_bytes(int from, int to) {
  // The kernel copies where the file systems let it; read and write do the
  // rest, and also confirm the end (some file systems report it too early).
  bool in_kernel = true;
  while (in_kernel) {
    const ssize_t copied = copy_file_range(from, nullptr, to, nullptr, std::size_t{1} << 30, 0);
    if (copied > 0 || (copied < 0 && errno == EINTR)) continue;
    if (copied < 0 && errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
      return errno;
    in_kernel = false;
  }
  std::vector<char> buffer(std::size_t{1} << 16);
  for (;;) {
    const ssize_t count = read(from, buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errno;
    if (count == 0) return 0;
    if (!write_all(to, buffer.data(), static_cast<std::size_t>(count))) return errno != 0 ? errno : EIO;
  }
}

/// Copies a file the way an interpreter's COPY does, in place: an existing
/// destination keeps its entry, owner and permission bits and is written
/// over, then cut to the source's length (not emptied first, which would make
/// some file systems write it out at once); a new one is created. A copy that
/// fails leaves no new file behind. The reason of a failure, or std::nullopt.
std::optional<std::string> copy_file(const std::string& from, const std::string& to) {
  const Descriptor source(open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!source.valid()) return reason(errno);
  struct stat source_status {};
  if (fstat(source.get(), &source_status) != 0) return reason(errno);
  if (!S_ISREG(source_status.st_mode)) return "Not a regular file";
  struct stat replaced {};
  const bool replacing = stat(to.c_str(), &replaced) == 0;
  if (replacing && S_ISDIR(replaced.st_mode)) return reason(EISDIR);
  if (replacing && !S_ISREG(replaced.st_mode)) return "Not a regular file";

  const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | (replacing ? 0 : O_CREAT | O_EXCL);
  Descriptor copy(open(to.c_str(), flags, 0666));
  if (!copy.valid()) return reason(errno);
  int error = copy_bytes(source.get(), copy.get());
  if (error == 0 && ftruncate(copy.get(), source_status.st_size) != 0) error = errno;
  const timespec times[2] = {{0, UTIME_OMIT}, source_status.st_mtim};
  if (error == 0 && futimens(copy.get(), times) != 0) error = errno;
  if (close(copy.release()) != 0 && error == 0) error = errno;
  if (error == 0) return std::nullopt;
  if (!replacing) unlink(to.c_str());
  return reason(error);
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

/// Where files go: into a folder under their own names, or to one file.
struct Destination {
  bool into_folder = false;
  std::string path;
};

/// std::nullopt when the destination's folder does not exist. A destination
/// pattern stands for its folder, and the files keep their names.
std::optional<Destination> find_destination(const std::string& operand) {
  if (has_wildcard(operand)) {
    std::optional<std::string> folder = find_dos_folder(operand);
    if (!folder) return std::nullopt;
    return Destination{true, std::move(*folder)};
  }
  const HostName host = find_dos_name(operand);
  if (!host.folder_found) return std::nullopt;
  return Destination{host.exists && has_type(host.path, S_IFDIR), host.path};
}

bool holds(const std::vector<std::string>& entries, const std::string& name) {
  return std::find(entries.begin(), entries.end(), name) != entries.end();
}

/// The name a file gets in a folder: that of an entry there which differs
/// only in letter case, so it is replaced rather than doubled, else its own.
std::string name_in_folder(const std::vector<std::string>& entries, const std::string& name) {
  if (holds(entries, name)) return name;
  const auto variant = std::find_if(entries.begin(), entries.end(), [&](const std::string& entry) {
    return same_name_ignoring_case(entry, name);
  });
  return variant != entries.end() ? *variant : name;
}

int copy(const Say& say, const std::string& source, const std::string& destination) {
  Found found = find_files(source);
  if (found.kind == Found::Kind::folder) {
    const bool ends_with_separator = !source.empty() && (source.back() == '\\' || source.back() == '/');
    found.files = matching_files(found.folder, "*.*", ends_with_separator ? source : source + "\\");
    found.kind = found.files.empty() ? Found::Kind::no_file : Found::Kind::files;
  }
  if (found.kind == Found::Kind::no_path) {
    tell(say, "Path not found - " + source);
    return 1;
  }
  if (found.kind == Found::Kind::no_file) {
    tell(say, "File not found - " + source);
    return 1;
  }
  const std::optional<Destination> target = find_destination(destination);
  if (!target) {
    tell(say, "Path not found - " + destination);
    return 1;
  }
  if (!target->into_folder && found.files.size() > 1) {
    tell(say, "Cannot copy several files into one file - " + destination);
    return 1;
  }

  std::vector<std::string> entries =
      target->into_folder ? entries_of(target->path) : std::vector<std::string>{};
  int status = 0;
  bool told_onto_itself = false;
  for (const NamedFile& file : found.files) {
    const std::string name = target->into_folder ? name_in_folder(entries, file.name) : std::string();
    const std::string path = target->into_folder ? joined(target->path, name) : target->path;
    if (same_file(file.path, path)) {
      if (!told_onto_itself) tell(say, "File cannot be copied onto itself - " + source);
      told_onto_itself = true;
      status = 1;
    } else if (const std::optional<std::string> failure = copy_file(file.path, path)) {
      tell(say, "Cannot copy " + file.shown + ": " + *failure);
      status = 1;
    } else if (target->into_folder && !holds(entries, name)) {
      entries.push_back(name);
    }
  }
  return status;
}

int erase(const Say& say, const std::string& pattern) {
  const Found found = find_files(pattern);
  switch (found.kind) {
    case Found::Kind::no_path:
      tell(say, "Path not found - " + pattern);
      return 1;
    case Found::Kind::no_file:
      tell(say, "File not found - " + pattern);
      return 0;
    case Found::Kind::folder:
      tell(say, "Cannot erase " + pattern + ": " + reason(EISDIR));
      return 1;
    case Found::Kind::files:
      break;
  }
  int status = 0;
  for (const NamedFile& file : found.files) {
    if (unlink(file.path.c_str()) != 0) {
      tell(say, "Cannot erase " + file.shown + ": " + reason(errno));
      status = 1;
    }
  }
  return status;
}

}  // namespace

int BuiltinInterpreter::execute(const Command& command) {
  if (command.verb == Command::Verb::copy) return copy(say_, command.source, command.destination);
  return erase(say_, command.source);
}

}  // namespace korvale
