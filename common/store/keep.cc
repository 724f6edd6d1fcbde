#include "store/keep.h"

#include <algorithm>
#include <memory>

#include "base/dos_names.h"
#include "base/text.h"
#include "commands/line_effects.h"

namespace korvale {

namespace {

std::optional<LineNames> names_of(const LineEffects& effects) {
  if (!effects.folder) return std::nullopt;
  // A refused line is kept for all the same: another interpreter may carry
  // out what the built-in commands refuse.
  LineNames line{*effects.folder, {}, {}};
  for (const FileCopy& file : effects.copies) {
    if (std::find(line.written.begin(), line.written.end(), file.landing) == line.written.end())
      line.written.push_back(file.landing);
  }
  for (const ErasedFile& file : effects.erased) line.erased.push_back(file.name);
  return line;
}

/// The first of the files an ERASE was to remove that is still there.
std::optional<std::string> file_left(NameLookup& names, const LineNames& line) {
  const std::vector<std::vector<std::string>> found = names.files_named(line.folder, line.erased);
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (std::find(found[i].begin(), found[i].end(), line.erased[i]) != found[i].end()) return line.erased[i];
  }
  return std::nullopt;
}

}  // namespace

std::optional<LineNames> line_names(const Command& command, NameLookup& names) {
  return names_of(line_effects(command, names));
}

int KeepingInterpreter::execute(const Command& command) {
  failure_reason_.clear();
  const LineEffects effects = line_effects(command, names_);
  const std::optional<LineNames> line = names_of(effects);
  Store* store = nullptr;
  if (line) {
    std::unique_ptr<Store>& kept = stores_[line->folder];
    if (!kept) {
      kept = std::make_unique<Store>(names_, files_, line->folder);
      kept->recognise_add_on(add_on_folders_);
    }
    store = kept.get();
    // What the built-in commands refuse they do not write.
    store->keep(line->written, line->erased,
                effects.refusal ? std::span<const FileCopy>{} : std::span<const FileCopy>(effects.copies));
  }
  // The keep looked nothing up in the line's folders since it worked out
  // the effects: it only wrote into its store.
  const int status = interpreter_.execute_planned(command, effects);
  if (status == 0 && store && !effects.refusal && interpreter_.copies_exactly()) store->wrote(effects.copies);
  if (status != 0 || !line || line->erased.empty()) return status;
  if (const std::optional<std::string> left = file_left(names_, *line)) {
    // The file as the line names it: the pattern's folder part, then the name.
    const std::string_view folder_part =
        std::string_view(command.source).substr(0, last_component_start(command.source));
    failure_reason_ =
        "Cannot erase " + std::string(folder_part) + cp1252_from_utf8(*left) + ": it is still there";
    return 1;
  }
  return status;
}

void KeepingInterpreter::recognise_add_on(AddOnFolders add_on_folders) {
  // One search serves every store.
  auto found = std::make_shared<std::optional<std::vector<std::string>>>();
  add_on_folders_ = [found, folders = std::move(add_on_folders)] {
    if (!*found) *found = folders();
    return **found;
  };
  for (const auto& [folder, store] : stores_) store->recognise_add_on(add_on_folders_);
}

void KeepingInterpreter::recognise_add_on(std::vector<std::string> add_on_folders) {
  recognise_add_on([folders = std::move(add_on_folders)] { return folders; });
}

void KeepingInterpreter::finish() {
  interpreter_.finish();
  for (const auto& [folder, store] : stores_) store->finish();
}

}  // namespace korvale
