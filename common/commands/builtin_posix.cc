#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dos_names.h"
#include "atomic_replace.h"
#include "name_cache_posix.h"
#include "interpreter_posix.h"
#include "text.h"

namespace korvale {

namespace {

struct NamedFile {
  std::string folder;
  std::string name;
  /// The name as the command wrote it (the operand's folder as written), for messages.
  std::string shown;
  std::string path() const { return joined(folder, name); }
};

/// What an operand names.
struct Found {
  enum class Kind { files, folder, no_path, no_file };
  Kind kind = Kind::no_file;
  std::vector<NamedFile> files;
  /// Kind::folder: the folder found.
  std::string folder = {};
};

/// The files of a host folder that match a pattern; `shown_folder` is the
/// folder as the operand wrote it, up to its separator.
std::vector<NamedFile> matching_files(FolderNameCache& names, const std::string& folder, std::string_view pattern,
                                      std::string_view shown_folder) {
  std::vector<NamedFile> files;
  for (std::string& name : names.matching_files(folder, utf8_from_cp1252(pattern))) {
    std::string shown = std::string(shown_folder) + cp1252_from_utf8(name);
    files.push_back({folder, std::move(name), std::move(shown)});
  }
  return files;
}

Found find_files(FolderNameCache& names, const std::string& operand) {
  if (has_wildcard(operand)) {
    const std::optional<std::string> folder = names.find_folder(operand);
    if (!folder) return {Found::Kind::no_path, {}};
    const std::size_t start = last_component_start(operand);
    std::vector<NamedFile> files =
        matching_files(names, *folder, operand.substr(start), operand.substr(0, start));
    if (files.empty()) return {Found::Kind::no_file, {}};
    return {Found::Kind::files, std::move(files)};
  }
  const HostName host = names.find(operand);
  if (!host.folder_found) return {Found::Kind::no_path, {}};
  if (!host.exists) return {Found::Kind::no_file, {}};
  if (host.name.empty() || names.is_folder(host.folder, host.name))
    return {Found::Kind::folder, {}, host.path};
  return {Found::Kind::files, {{host.folder, host.name, operand}}};
}

/// Where files go: into a folder under their own names, or to one file.
struct Destination {
  bool into_folder = false;
  /// The folder, and for one file its name.
  std::string folder;
  std::string name;
};

/// std::nullopt when the destination's folder does not exist. A destination
/// pattern stands for its folder, and the files keep their names.
std::optional<Destination> find_destination(FolderNameCache& names, const std::string& operand) {
  if (has_wildcard(operand)) {
    std::optional<std::string> folder = names.find_folder(operand);
    if (!folder) return std::nullopt;
    return Destination{true, std::move(*folder), {}};
  }
  HostName host = names.find(operand);
  if (!host.folder_found) return std::nullopt;
  if (host.name.empty() || (host.exists && names.is_folder(host.folder, host.name))) {
    return Destination{true, std::move(host.path), {}};
  }
  return Destination{false, std::move(host.folder), std::move(host.name)};
}

}  // namespace

void BuiltinInterpreter::tell(std::string_view message) const {
  if (say_) say_(printable(message));
}

int BuiltinInterpreter::copy(const std::string& source, const std::string& destination) {
  Found found = find_files(names_, source);
  if (found.kind == Found::Kind::folder) {
    const bool ends_with_separator = !source.empty() && (source.back() == '\\' || source.back() == '/');
    found.files = matching_files(names_, found.folder, "*.*", ends_with_separator ? source : source + "\\");
    found.kind = found.files.empty() ? Found::Kind::no_file : Found::Kind::files;
  }
  if (found.kind == Found::Kind::no_path) {
    tell("Path not found - " + source);
    return 1;
  }
  if (found.kind == Found::Kind::no_file) {
    tell("File not found - " + source);
    return 1;
  }
  const std::optional<Destination> target = find_destination(names_, destination);
  if (!target) {
    tell("Path not found - " + destination);
    return 1;
  }
  if (!target->into_folder && found.files.size() > 1) {
    tell("Cannot copy several files into one file - " + destination);
    return 1;
  }

  int status = 0;
  bool told_onto_itself = false;
  for (const NamedFile& file : found.files) {
    // Into a folder, a file replaces the entry whose name differs only in
    // letter case rather than standing beside it.
    std::string name = target->into_folder ? file.name : target->name;
    if (target->into_folder) {
      const std::vector<std::string> twins = names_.twins(target->folder, file.name);
      if (!twins.empty()) name = twins.front();
    }
    const std::string path = joined(target->folder, name);
    if (path == file.path()) {
      if (!told_onto_itself) tell("File cannot be copied onto itself - " + source);
      told_onto_itself = true;
      status = 1;
    } else if (const Status copied = replace_file(file.path(), path, CopyMode::of_replaced,
                                                  names_.is_absent(target->folder, name));
               !copied.ok()) {
      tell("Cannot copy " + file.shown + ": " + copied.reason());
      status = 1;
    } else {
      names_.added(target->folder, name);
    }
  }
  return status;
}

int BuiltinInterpreter::erase(const std::string& pattern) {
  Found found = find_files(names_, pattern);
  switch (found.kind) {
    case Found::Kind::no_path:
      tell("Path not found - " + pattern);
      return 1;
    case Found::Kind::no_file:
      tell("File not found - " + pattern);
      return 0;
    case Found::Kind::folder:
      tell("Cannot erase " + pattern + ": " + reason_of(EISDIR));
      return 1;
    case Found::Kind::files:
      break;
  }
  if (!has_wildcard(pattern)) {
    // A plain name stands for every file whose name differs from it only in
    // letter case, as a wildcard does and as a folder on Windows shows it.
    const NamedFile named = found.files.front();
    const std::string_view shown_folder = std::string_view(pattern).substr(0, last_component_start(pattern));
    for (const std::string& twin : names_.twins(named.folder, named.name)) {
      if (twin != named.name && names_.is_file(named.folder, twin)) {
        found.files.push_back({named.folder, twin, std::string(shown_folder) + cp1252_from_utf8(twin)});
      }
    }
  }
  int status = 0;
  for (const NamedFile& file : found.files) {
    // A file gone since the folder was read is as good as erased.
    if (unlink(file.path().c_str()) != 0 && errno != ENOENT) {
      tell("Cannot erase " + file.shown + ": " + reason_of(errno));
      status = 1;
    } else {
      names_.removed(file.folder, file.name);
    }
  }
  return status;
}

int BuiltinInterpreter::execute(const Command& command) {
  if (command.verb == Command::Verb::copy) return copy(command.source, command.destination);
  return erase(command.source);
}

}  // namespace korvale
