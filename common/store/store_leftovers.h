#pragma once

// What killed runs left in the store and the simulator folder, which the
// list does not name. Only what the programs certainly made goes: the
// store's own files, every file of its folder of temporary copies, a
// temporary file in the kept folder, and a kept copy
// that a killed keep left unnamed while it is the same as the file it was
// kept from. The rest is left alone, and shown. It works on a list that is
// loaded.

#include <string>
#include <utility>
#include <vector>

#include "records/digest_cache.h"
#include "store/store_list.h"

namespace korvale {

struct LeftoverFiles {
  /// A folder and a name, for each file the programs certainly made.
  std::vector<std::pair<std::string, std::string>> ours;
  /// The rest, as the screen shows them, from the simulator folder.
  std::vector<std::string> theirs;
};

class Leftovers {
 public:
  Leftovers(StoreList& list, DigestCache& digests) : list_(list), digests_(digests) {}

  LeftoverFiles sort();
  /// Erases what sort() finds the programs made.
  void remove();
  /// Erases only the temporary files that killed runs left: every file of
  /// the folder of temporary copies, the files under temporary names in the
  /// store and its kept folder, and the store's new lists. What a run
  /// holding the lock may clear before it changes anything, reading no
  /// file.
  void remove_temporary();
  /// When the list names nothing: remove(), then the store folder goes.
  void tidy();

 private:
  void sort_simulator_folder(LeftoverFiles& found);
  void sort_store_folder(LeftoverFiles& found);
  void sort_kept_folder(LeftoverFiles& found);

  StoreList& list_;
  DigestCache& digests_;
};

}  // namespace korvale
