#include "keep.h"

namespace korvale {

namespace {

using Kind = FoundOperand::Kind;

/// The names of the files a COPY source stands for.
std::vector<std::string> source_names(const FoundOperand& source, NameLookup& names) {
  switch (source.kind) {
    case Kind::pattern:
      return names.matching(source.folder, source.name);
    case Kind::folder:
      return names.matching(source.folder, "*.*");
    case Kind::name:
      if (source.exists) return {source.name};
      return {};
    case Kind::missing:
      break;
  }
  return {};
}

}  // namespace

std::optional<LineNames> line_names(const Command& command, NameLookup& names) {
  if (command.verb == Command::Verb::erase) {
    const FoundOperand pattern = names.find(command.source);
    switch (pattern.kind) {
      case Kind::missing:
        return std::nullopt;
      case Kind::folder:
        // An interpreter's ERASE of a folder erases the files in it.
        return LineNames{pattern.folder, {}, names.matching(pattern.folder, "*.*")};
      case Kind::pattern:
      case Kind::name:
        // A plain name too matches every file of that name in any letter
        // case: some interpreters erase them all, as a folder on Windows
        // shows them.
        return LineNames{pattern.folder, {}, names.matching(pattern.folder, pattern.name)};
    }
    return std::nullopt;
  }

  std::vector<std::string> sources = source_names(names.find(command.source), names);
  if (sources.empty()) return std::nullopt;
  const FoundOperand destination = names.find(command.destination);
  switch (destination.kind) {
    case Kind::missing:
      return std::nullopt;
    case Kind::folder:
    case Kind::pattern:
      // Into a folder (a pattern stands for its folder): each file under its own name.
      return LineNames{destination.folder, std::move(sources), {}};
    case Kind::name:
      return LineNames{destination.folder, {destination.name}, {}};
  }
  return std::nullopt;
}

int KeepingInterpreter::execute(const Command& command) {
  if (const std::optional<LineNames> line = line_names(command, names_)) {
    std::unique_ptr<Store>& store = stores_[line->folder];
    if (!store) store = std::make_unique<Store>(names_, files_, line->folder);
    store->keep(line->written, line->erased);
  }
  return interpreter_.execute(command);
}

}  // namespace korvale
