#pragma once

// restore (store.h): the folder as it would be without the add-on, then the
// names that succeeded dropped from the list. It works on a list that is
// loaded.

#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "records/digest_cache.h"
#include "store/store_list.h"

namespace korvale {

struct RestoreOutcome {
  int put_back = 0;
  int erased = 0;
  /// The files moved into "Korvale set aside", as the screen shows them.
  std::vector<std::string> set_aside;
  /// A name (as the screen shows it) and the reason, for every name that
  /// failed; their kept files and lines stay in the store.
  std::vector<std::pair<std::string, std::string>> failures;
};

class Restore {
 public:
  Restore(StoreList& list, DigestCache& digests) : list_(list), digests_(digests) {}

  /// Store::restore() once the list is loaded.
  RestoreOutcome restore();

 private:
  /// The keys of the names that failed so far.
  using Failed = std::set<std::string>;

  void set_aside(std::span<const std::string> names, RestoreOutcome& outcome, Failed& failed);
  void erase(std::span<const std::string> names, RestoreOutcome& outcome, Failed& failed);
  void put_back(std::span<const std::string> names, RestoreOutcome& outcome, Failed& failed);
  void note_failure(const std::string& name, const Status& status, RestoreOutcome& outcome, Failed& failed);
  /// The kept files restore puts back when the list is damaged.
  RestoreOutcome restore_held();
  /// Moves a file of the simulator folder into "Korvale set aside" under a
  /// free name.
  Status move_aside(const std::string& name);
  /// Drops the names of the `done` keys from the list, then their kept files;
  /// false (the failure noted) when the list cannot be written.
  bool forget(const std::set<std::string>& done, RestoreOutcome& outcome);

  StoreList& list_;
  DigestCache& digests_;
};

}  // namespace korvale
