/*
 * Decides what a restore does with the files under the names of the list. The entries are grouped
 * by key, the files of the folder are looked up by the same keys, and the standing of each file's
 * bytes picks the list it goes on. Restore::restore() acts on those lists and plan_restore only
 * counts them for the screen, so the two follow the same rules. With a damaged list the sorting is
 * skipped and only the held files count.
 */
#include "store/store_restore_plan.h"

#include <algorithm>
#include <set>

#include "base/text.h"
#include "store/store_leftovers.h"
#include "store/store_standing.h"

namespace korvale {

namespace {

/// Whether the kept file of a name can be put back; else its line of lost.
bool can_put_back(const StoreList& list, const std::string& name, std::vector<std::string>& lost) {
  // A name without a usable copy is not a failure: it only misses put_back, so restore still
  // counts its key as done and drops its line from the list.
  const EntryKind kind = list.files().entry_kind(list.kept(), name);
  if (kind == EntryKind::file) return true;
  lost.push_back("The kept copy of " + cp1252_from_utf8(name) + " is " +
                 (kind == EntryKind::missing ? "missing" : "not a plain file") + ": it cannot be put back");
  return false;
}

// The first pass takes the files present in the folder, the second the kept names, present or not.
// With psp09.tpc kept and only the add-on's PSP09.TPC present, on a folder that heeds letter case,
// PSP09.TPC goes on erase and the missing psp09.tpc on put_back.
void sort_group(const StoreList& list, DigestCache& digests, const NameGroup& group,
                const std::multimap<std::string, std::string>& present, SortedForRestore& sorted) {
  std::map<std::string, Standing> standings;
  for (auto [it, end] = present.equal_range(group.key); it != end; ++it) {
    const std::string& name = it->second;
    const bool kept = std::find(group.kept.begin(), group.kept.end(), name) != group.kept.end();
    const Standing standing = standings.emplace(name, standing_of(list, digests, name)).first->second;
    if (standing == Standing::unproven && !group.kept.empty()) {
      // The kept original comes back over it: it goes aside, not away.
      sorted.set_aside.push_back(name);
    } else if (standing == Standing::add_on && !kept) {
      // A kept spelling is put back over it.
      sorted.erase.push_back(name);
    } else if ((standing == Standing::other || standing == Standing::unproven) && group.kept.empty()) {
      // Under a brought name, no version the add-on can be shown to have
      // written, whatever the list says: the player's, left where it is.
      sorted.left.push_back(cp1252_from_utf8(name));
    }
  }
  for (const std::string& name : group.kept) {
    // Back already (a restore stopped before it dropped the name), or a
    // newer version of the simulator's own in place: nothing to put back.
    const auto seen = standings.find(name);
    const Standing standing = seen != standings.end() ? seen->second : standing_of(list, digests, name);
    // Missing, add_on and unproven go on from here. An unproven file under a kept spelling is then
    // on set_aside as well as on put_back, so the move aside must come before the put back.
    if (standing == Standing::original || standing == Standing::other) continue;
    if (can_put_back(list, name, sorted.lost)) sorted.put_back.push_back(name);
  }
}

}  // namespace

// An entry that is not kept still opens a group; its empty `kept` tells sort_group that there is
// nothing to put back under that key.
std::vector<NameGroup> name_groups(const StoreList& list) {
  std::vector<NameGroup> groups;
  for (const ManifestEntry& entry : list.entries()) {
    const std::string key = list.names().key(entry.name);
    auto group = std::find_if(groups.begin(), groups.end(), [&](const NameGroup& g) { return g.key == key; });
    if (group == groups.end()) group = groups.insert(groups.end(), NameGroup{key, {}});
    if (entry.kind == ManifestEntry::Kind::kept) group->kept.push_back(entry.name);
  }
  return groups;
}

std::multimap<std::string, std::string> present_files(const StoreList& list) {
  std::multimap<std::string, std::string> present;
  for (std::string& name : list.names().matching(list.folder(), "*.*"))
    present.emplace(list.names().key(name), std::move(name));
  return present;
}

SortedForRestore sort_for_restore(const StoreList& list, DigestCache& digests,
                                  const std::vector<NameGroup>& groups,
                                  const std::multimap<std::string, std::string>& present) {
  SortedForRestore sorted;
  for (const NameGroup& group : groups) sort_group(list, digests, group, present, sorted);
  return sorted;
}

RestorePlan plan_restore(StoreList& list, DigestCache& digests) {
  RestorePlan plan;
  plan.left_alone = Leftovers(list, digests).sort().theirs;
  if (!list.damage().empty()) {
    plan.damage = list.damage();
    const std::vector<std::string> held = list.held_files();
    std::set<std::string> held_keys;
    for (const std::string& name : held) held_keys.insert(list.names().key(name));
    const std::multimap<std::string, std::string> present = present_files(list);
    for (const std::string& name : list.damaged_list_names()) {
      const std::string key = list.names().key(name);
      // A held file goes back under this key, so the name is not untold, whatever its spelling.
      if (held_keys.count(key) != 0) continue;
      for (auto [it, end] = present.equal_range(key); it != end; ++it) plan.untold.push_back(cp1252_from_utf8(it->second));
    }
    plan.put_back = static_cast<int>(held.size());
    plan.kept = plan.put_back;
    // True even when no file is held and both counts are 0.
    plan.holds_anything = true;
    return plan;
  }
  plan.holds_anything = !list.entries().empty();
  SortedForRestore sorted = sort_for_restore(list, digests, name_groups(list), present_files(list));
  // The two counts may differ: of 5 kept names with 1 back already and 1 copy lost, kept is 5 and
  // put_back is 3.
  plan.kept = static_cast<int>(list.kept_names().size());
  plan.put_back = static_cast<int>(sorted.put_back.size());
  plan.erase = static_cast<int>(sorted.erase.size());
  plan.set_aside = static_cast<int>(sorted.set_aside.size());
  plan.lost = std::move(sorted.lost);
  plan.left_alone.insert(plan.left_alone.end(), sorted.left.begin(), sorted.left.end());
  return plan;
}

}  // namespace korvale
