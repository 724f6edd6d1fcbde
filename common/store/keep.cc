#include "keep.h"

#include <algorithm>

#include "line_effects.h"

namespace korvale {

std::optional<LineNames> line_names(const Command& command, NameLookup& names) {
  const LineEffects effects = line_effects(command, names);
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

int KeepingInterpreter::execute(const Command& command) {
  if (const std::optional<LineNames> line = line_names(command, names_)) {
    std::unique_ptr<Store>& store = stores_[line->folder];
    if (!store) store = std::make_unique<Store>(names_, files_, line->folder);
    // What the built-in commands refuse they do not write.
    const LineEffects effects = line_effects(command, names_);
    store->keep(line->written, line->erased,
                effects.refusal ? std::span<const FileCopy>{} : std::span<const FileCopy>(effects.copies));
  }
  return interpreter_.execute(command);
}

}  // namespace korvale
