#pragma once

// What restore (store.h) does with each name the list knows, sorted before
// anything changes, and what it tells before it starts. It works on a list
// that is loaded.

#include <map>
#include <string>
#include <vector>

#include "records/digest_cache.h"
#include "store/store_list.h"

namespace korvale {

struct RestorePlan {
  /// Whether restore has anything to do.
  bool holds_anything = false;
  /// The simulator's own files the store keeps.
  int kept = 0;
  int put_back = 0;
  int erase = 0;
  /// Files under the add-on's names that nothing proves the add-on wrote
  /// (a list of an earlier version noted them without digests).
  int set_aside = 0;
  /// Why the list cannot be used ("line 3 ..."), when it cannot: restore
  /// then puts back the files the store holds and erases nothing.
  std::string damage;
  /// With a damaged list: the files of the folder (as the screen shows
  /// them) that the readable lines of the list name as the add-on's, which
  /// restore leaves, since it cannot tell them for sure; the files put back
  /// aside.
  std::vector<std::string> untold;
  /// Without a store: the files of the folder that are the add-on's by
  /// their bytes (add_on_files_in), which restore can erase; the simulator's
  /// own files they replaced cannot be brought back.
  std::vector<std::string> add_on_without_store;
  /// A line for every kept file that cannot be put back; restore drops
  /// their names.
  std::vector<std::string> lost;
  /// Files that restore leaves alone because nothing shows that the
  /// programs made them (as the screen shows them, from the simulator
  /// folder).
  std::vector<std::string> left_alone;
};

/// The names of one key (letter case ignored), which restore puts back or
/// erases together: the kept ones of every letter case.
struct NameGroup {
  std::string key;
  std::vector<std::string> kept;
};
std::vector<NameGroup> name_groups(const StoreList& list);

/// Every file of the simulator folder by key.
std::multimap<std::string, std::string> present_files(const StoreList& list);

/// What restore does with the files of the simulator folder of the names
/// the list knows.
struct SortedForRestore {
  std::vector<std::string> erase;
  std::vector<std::string> set_aside;
  /// Under a brought name, no version the add-on wrote.
  std::vector<std::string> left;
  /// Kept names to put back.
  std::vector<std::string> put_back;
  /// A line for every kept file that cannot be put back.
  std::vector<std::string> lost;
};
SortedForRestore sort_for_restore(const StoreList& list, DigestCache& digests,
                                  const std::vector<NameGroup>& groups,
                                  const std::multimap<std::string, std::string>& present);

/// Store::plan() once the list is loaded.
RestorePlan plan_restore(StoreList& list, DigestCache& digests);

}  // namespace korvale
