#include "store/store_leftovers.h"

#include <set>

#include "base/temporary_name.h"
#include "base/text.h"
#include "store/run_log.h"
#include "store/store_standing.h"

namespace korvale {

LeftoverFiles Leftovers::sort() {
  LeftoverFiles found;
  sort_simulator_folder(found);
  StoreFiles& files = list_.files();
  if (files.entry_kind(list_.folder(), store_folder_name) != EntryKind::folder) return found;
  sort_store_folder(found);
  if (files.entry_kind(list_.store(), temporary_copies_folder_name) == EntryKind::folder) {
    // Only the programs put files there: every one is a copy a killed run
    // left.
    for (std::string& name : list_.names().matching(list_.temporary_copies(), "*.*"))
      found.ours.emplace_back(list_.temporary_copies(), std::move(name));
  }
  if (files.entry_kind(list_.store(), kept_folder_name) != EntryKind::folder) return found;
  sort_kept_folder(found);
  return found;
}

void Leftovers::sort_simulator_folder(LeftoverFiles& found) {
  for (const std::string& name : list_.names().matching(list_.folder(), "*.*")) {
    // A copy of an add-on's line that a killed run left, or a player's file
    // of that form: nothing tells them apart.
    if (is_temporary_name(name)) found.theirs.push_back(cp1252_from_utf8(name));
  }
}

void Leftovers::sort_store_folder(LeftoverFiles& found) {
  for (const std::string& name : list_.names().matching(list_.store(), "*.*")) {
    // A run log set aside stays for the player to look at.
    if (name == manifest_name || name == run_log_name || is_run_log_set_aside_name(name)) continue;
    if (is_store_file(name)) {
      found.ours.emplace_back(list_.store(), name);
    } else {
      found.theirs.push_back(shown_in_store(name));
    }
  }
}

void Leftovers::sort_kept_folder(LeftoverFiles& found) {
  const std::set<std::string> kept = list_.kept_names();
  const bool list_usable = list_.damage().empty();
  for (const std::string& name : list_.names().matching(list_.kept(), "*.*")) {
    if (list_usable && kept.count(name) != 0) continue;
    if (is_temporary_name(name) || (list_usable && same_as_simulator_file(list_, digests_, name))) {
      found.ours.emplace_back(list_.kept(), name);
    } else if (list_usable) {
      found.theirs.push_back(shown_in_store(std::string(kept_folder_name) + "\\" + name));
    }
  }
}

void Leftovers::remove() {
  for (const auto& [folder, name] : sort().ours) list_.files().erase(folder, name).ignore_failure();
}

void Leftovers::remove_temporary() {
  StoreFiles& files = list_.files();
  if (files.entry_kind(list_.folder(), store_folder_name) != EntryKind::folder) return;
  std::vector<std::pair<std::string, std::string>> temporary;
  for (std::string& name : list_.names().matching(list_.store(), "*.*")) {
    // The cache of digests stays: it is no file of a run that was cut.
    if (is_store_file(name) && name != manifest_name && name != run_log_name && name != digest_cache_name &&
        !is_run_log_set_aside_name(name))
      temporary.emplace_back(list_.store(), std::move(name));
  }
  for (const std::string& folder : {list_.temporary_copies(), list_.kept()}) {
    if (files.entry_kind(list_.store(), folder == list_.kept() ? kept_folder_name : temporary_copies_folder_name) !=
        EntryKind::folder)
      continue;
    for (std::string& name : list_.names().matching(folder, "*.*")) {
      if (folder == list_.temporary_copies() || is_temporary_name(name)) temporary.emplace_back(folder, std::move(name));
    }
  }
  for (const auto& [folder, name] : temporary) files.erase(folder, name).ignore_failure();
}

void Leftovers::tidy() {
  if (!list_.entries().empty() || !list_.damage().empty()) return;
  remove();
  list_.drop();
}

}  // namespace korvale
