/*
 * Carries out COPY and ERASE on the in-memory folders and answers with a status. Operands are
 * split at their last slash, the source is resolved to a set of files, and a copy then settles a
 * target name for each of them. The line is recorded and the hook called before the folders are
 * read, so changes the hook makes to them are seen by the command.
 */
#include "memory_interpreter.h"

#include <algorithm>
#include <map>
#include <optional>

#include "dos_names.h"

namespace korvale::testing {

namespace {

struct Split {
  std::string folder;
  std::string last;
  std::string path;
};

Split split(std::string operand) {
  std::replace(operand.begin(), operand.end(), '\\', '/');
  const std::size_t slash = operand.rfind('/');
  return {operand.substr(0, slash), operand.substr(slash + 1), operand};
}

/// The file of that name in the folder, else the first in another letter case.
std::optional<std::string> existing(const std::map<std::string, MemoryFile>& files, const std::string& name) {
  // The exact name goes first, since the loop would stop at whichever spelling sorts earlier.
  if (files.count(name) != 0) return name;
  for (const auto& [entry, file] : files) {
    if (same_name_ignoring_case(entry, name)) return entry;
  }
  return std::nullopt;
}

}  // namespace

int MemoryInterpreter::execute(const Command& command) {
  lines.push_back(command.line());
  if (before_line) before_line(command);
  const Split source = split(command.source);
  if (command.verb == Command::Verb::erase) {
    // A copy of the listing, so erasing inside the loop below does not disturb the iteration.
    const std::map<std::string, MemoryFile> files = folders_.files_in(source.folder);
    if (source.last.find('*') == std::string::npos) {
      if (const std::optional<std::string> name = existing(files, source.last)) {
        folders_.erase_line_file(source.folder + "/" + *name);
      }
      // Status 0 even when no file had that name.
      return 0;
    }
    for (const auto& [name, file] : files) {
      if (matches_dos_pattern(name, source.last)) folders_.erase_line_file(source.folder + "/" + name);
    }
    return 0;
  }

  std::map<std::string, MemoryFile> sources;
  // A folder as source stands for all the files in it.
  if (folders_.has_folder(source.path)) {
    sources = folders_.files_in(source.path);
  } else if (source.last.find('*') != std::string::npos) {
    for (const auto& [name, file] : folders_.files_in(source.folder)) {
      if (matches_dos_pattern(name, source.last)) sources.emplace(name, file);
    }
  } else {
    const std::map<std::string, MemoryFile> files = folders_.files_in(source.folder);
    if (const std::optional<std::string> name = existing(files, source.last))
      sources.emplace(*name, files.at(*name));
  }
  // Nothing found ends the copy with status 1 before anything is written.
  if (sources.empty()) return 1;
  const Split destination = split(command.destination);
  // Into a folder or a pattern each file keeps its own name; otherwise the destination's last part
  // is the new name.
  const bool into_folder =
      folders_.has_folder(destination.path) || destination.last.find('*') != std::string::npos;
  const std::string folder = folders_.has_folder(destination.path) ? destination.path : destination.folder;
  for (const auto& [name, file] : sources) {
    // Listed again for each file, because an earlier turn may have written a name that this one
    // matches in another letter case.
    const std::map<std::string, MemoryFile> present = folders_.files_in(folder);
    const std::string wanted = into_folder ? name : destination.last;
    // With "MAINF.PIC" present, a copy to "MainF.pic" writes over "MAINF.PIC" and keeps that
    // spelling.
    const std::string target = existing(present, wanted).value_or(wanted);
    MemoryFile written = file;
    if (present.count(target) != 0) written.mode = present.at(target).mode;
    folders_.write_line_file(folder + "/" + target, written);
  }
  return 0;
}

}  // namespace korvale::testing
