/*
 * Works out what each line would do and records it, without touching a file. DryRunInterpreter
 * resolves a line through ModelNames, which answers from the real lookup corrected by the changes
 * of earlier lines, then enters the line's own effects in the model for the lines that follow.
 * Changes are kept per folder, under the folder string as given, and per name under key(), so
 * spellings with the same key count as one file.
 */
#include "commands/dry_run.h"

#include <algorithm>

#include "base/dos_names.h"
#include "base/text.h"
#include "commands/line_effects.h"

namespace korvale {

// An added name counts as changed too: callers drop the folder's own entry and put the added
// spelling in its place, so a file that was overwritten is not listed twice.
bool ModelNames::changed(const Changes& changes, const std::string& name) const {
  const std::string k = key(name);
  return changes.erased.count(k) != 0 || changes.added.count(k) != 0;
}

FoundOperand ModelNames::find(std::string_view operand) {
  FoundOperand found = names_.find(operand);
  // Only an operand that names a single file is corrected here; other kinds go back as the lookup
  // found them.
  if (found.kind != FoundOperand::Kind::name) return found;
  const auto folder = folders_.find(found.folder);
  if (folder == folders_.end()) return found;
  const std::string k = key(found.name);
  if (const auto added = folder->second.added.find(k); added != folder->second.added.end()) {
    found.exists = true;
    found.name = added->second;
  } else if (folder->second.erased.count(k) != 0) {
    // Gone: the name as the line writes it, as for any file not there.
    found.exists = false;
    found.name = utf8_from_cp1252(operand.substr(last_component_start(operand)));
  }
  return found;
}

std::vector<std::string> ModelNames::matching(const std::string& folder, std::string_view pattern) {
  std::vector<std::string> names = names_.matching(folder, pattern);
  const auto changes = folders_.find(folder);
  if (changes == folders_.end()) return names;
  std::erase_if(names, [&](const std::string& name) { return changed(changes->second, name); });
  for (const auto& [k, name] : changes->second.added) {
    if (matches_dos_pattern(name, pattern)) names.push_back(name);
  }
  return names;
}

std::vector<std::vector<std::string>> ModelNames::files_named(const std::string& folder,
                                                              std::span<const std::string> names) {
  std::vector<std::vector<std::string>> found = names_.files_named(folder, names);
  const auto changes = folders_.find(folder);
  if (changes == folders_.end()) return found;
  // The answer stays parallel to `names`: found[i] belongs to names[i], so entries are changed in
  // place and none is removed.
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::erase_if(found[i], [&](const std::string& name) { return changed(changes->second, name); });
    if (const auto added = changes->second.added.find(key(names[i])); added != changes->second.added.end()) {
      found[i].push_back(added->second);
    }
  }
  return found;
}

std::string ModelNames::landing_name(const std::string& folder, const std::string& name) {
  const auto changes = folders_.find(folder);
  if (changes != folders_.end()) {
    const std::string k = key(name);
    if (const auto added = changes->second.added.find(k); added != changes->second.added.end()) return added->second;
    // Once the old file is erased its spelling no longer counts, so the new file lands under the
    // name as given. Asking the real lookup would find the file still on disk.
    if (changes->second.erased.count(k) != 0) return name;
  }
  return names_.landing_name(folder, name);
}

bool ModelNames::has_file(const std::string& folder, const std::string& name) {
  const std::string wanted[] = {name};
  return !files_named(folder, wanted).front().empty();
}

// add() and erase() each take the key out of the other set, so a key is never in both and the last
// change wins. Adding, erasing and adding again leaves it only in `added`.
void ModelNames::add(const std::string& folder, const std::string& name) {
  Changes& changes = folders_[folder];
  const std::string k = key(name);
  changes.erased.erase(k);
  changes.added[k] = name;
}

void ModelNames::erase(const std::string& folder, const std::string& name) {
  Changes& changes = folders_[folder];
  const std::string k = key(name);
  changes.added.erase(k);
  changes.erased.insert(k);
}

int DryRunInterpreter::execute(const Command& command) {
  // The entry is made before the line is resolved, so a refused line is listed too.
  DryRunLine& line = lines_.emplace_back();
  line.line = command.line();
  const LineEffects effects = line_effects(command, model_);
  if (effects.refusal) {
    if (effects.refusal->status != 0) line.refusal = effects.refusal->message;
    // A refusal also returns 0, so CommandRunner counts no failure. One whose own status is 0
    // leaves an entry with no names and no refusal text.
    return 0;
  }
  // What the folder holds before the line decides what it adds and what it overwrites.
  for (const FileCopy& file : effects.copies) {
    (model_.has_file(*effects.folder, file.landing) ? line.overwritten : line.added).push_back(file.landing);
  }
  // A second loop, because adding while sorting the names would make a name that lands twice in
  // one line count as overwritten by itself.
  for (const FileCopy& file : effects.copies) model_.add(*effects.folder, file.landing);
  for (const ErasedFile& file : effects.erased) {
    line.erased.push_back(file.name);
    model_.erase(*effects.folder, file.name);
  }
  for (std::vector<std::string>* names : {&line.added, &line.overwritten, &line.erased}) {
    // Sorting makes the record independent of the order in which the lookup lists a folder.
    std::sort(names->begin(), names->end());
  }
  return 0;
}

}  // namespace korvale
