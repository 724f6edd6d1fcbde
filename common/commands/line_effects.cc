#include "commands/line_effects.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/dos_names.h"
#include "base/text.h"

namespace korvale {

namespace {

using Kind = FoundOperand::Kind;

/// The operand up to its last separator (or drive), which the files it
/// stands for are shown after.
std::string folder_part(const std::string& operand) {
  return operand.substr(0, last_component_start(operand));
}

/// A folder operand as the files in it are shown after.
std::string with_separator(const std::string& operand) {
  const bool ends_with_separator = !operand.empty() && (operand.back() == '\\' || operand.back() == '/');
  return ends_with_separator ? operand : operand + "\\";
}

std::string shown(const std::string& shown_folder, const std::string& name) {
  return shown_folder + cp1252_from_utf8(name);
}

/// The files a COPY source stands for; none when it names no file.
std::vector<FileCopy> source_files(const FoundOperand& source, const std::string& operand,
                                   NameLookup& names) {
  std::vector<FileCopy> files;
  const auto add_matching = [&](std::string_view pattern, const std::string& shown_folder) {
    for (std::string& name : names.matching(source.folder, pattern)) {
      std::string text = shown(shown_folder, name);
      files.push_back({source.folder, std::move(name), std::move(text), {}});
    }
  };
  switch (source.kind) {
    case Kind::pattern:
      add_matching(source.name, folder_part(operand));
      break;
    case Kind::folder:
      add_matching("*.*", with_separator(operand));
      break;
    case Kind::name:
      if (source.exists) files.push_back({source.folder, source.name, operand, {}});
      break;
    case Kind::missing:
      break;
  }
  return files;
}

LineEffects copy_effects(const Command& command, NameLookup& names) {
  LineEffects effects;
  const FoundOperand source = names.find(command.source);
  if (source.kind == Kind::missing) {
    effects.refusal = Refusal{"Path not found - " + command.source};
    return effects;
  }
  std::vector<FileCopy> files = source_files(source, command.source, names);
  if (files.empty()) {
    effects.refusal = Refusal{"File not found - " + command.source};
    return effects;
  }
  const FoundOperand destination = names.find(command.destination);
  if (destination.kind == Kind::missing) {
    effects.refusal = Refusal{"Path not found - " + command.destination};
    return effects;
  }
  // A destination pattern stands for its folder, and the files keep their names.
  const bool into_folder = destination.kind != Kind::name;
  for (FileCopy& file : files) {
    file.landing = into_folder ? names.landing_name(destination.folder, file.name) : destination.name;
  }
  effects.folder = destination.folder;
  effects.copies = std::move(files);
  // Copies from one folder into one folder land on themselves all or none.
  const bool onto_itself = std::any_of(
      effects.copies.begin(), effects.copies.end(),
      [&](const FileCopy& file) { return file.folder == destination.folder && file.landing == file.name; });
  if (!into_folder && effects.copies.size() > 1) {
    effects.refusal = Refusal{"Cannot copy several files into one file - " + command.destination};
  } else if (onto_itself) {
    effects.refusal = Refusal{"File cannot be copied onto itself - " + command.source};
  }
  return effects;
}

LineEffects erase_effects(const Command& command, NameLookup& names) {
  const std::string& pattern = command.source;
  LineEffects effects;
  const FoundOperand found = names.find(pattern);
  switch (found.kind) {
    case Kind::missing:
      effects.refusal = Refusal{"Path not found - " + pattern};
      return effects;
    case Kind::folder:
      effects.folder = found.folder;
      for (std::string& name : names.matching(found.folder, "*.*")) {
        std::string text = shown(with_separator(pattern), name);
        effects.erased.push_back({std::move(name), std::move(text)});
      }
      effects.refusal = Refusal{"Cannot erase " + pattern + ": " + std::strerror(EISDIR)};
      return effects;
    case Kind::pattern:
      for (std::string& name : names.matching(found.folder, found.name)) {
        std::string text = shown(folder_part(pattern), name);
        effects.erased.push_back({std::move(name), std::move(text)});
      }
      break;
    case Kind::name: {
      // A plain name stands for every file whose name differs from it only in
      // letter case, as a wildcard does and as a folder on Windows shows it.
      const std::string wanted[] = {found.name};
      std::vector<std::vector<std::string>> twins = names.files_named(found.folder, wanted);
      for (std::string& name : twins.front()) {
        std::string text = name == found.name ? pattern : shown(folder_part(pattern), name);
        effects.erased.push_back({std::move(name), std::move(text)});
      }
      break;
    }
  }
  effects.folder = found.folder;
  if (effects.erased.empty()) effects.refusal = Refusal{"File not found - " + pattern, 0};
  return effects;
}

}  // namespace

LineEffects line_effects(const Command& command, NameLookup& names) {
  if (command.verb == Command::Verb::copy) return copy_effects(command, names);
  return erase_effects(command, names);
}

}  // namespace korvale
