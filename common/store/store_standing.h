#pragma once

// What stands under a name of the simulator folder, told by its bytes alone
// (store.h): the list's kept files and notes, and the digests of the files.

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <string>
#include <vector>

#include "records/digest_cache.h"
#include "store/store_list.h"

namespace korvale {

enum class Standing {
  missing,
  /// The bytes of the kept file of that name: the simulator's own, back.
  original,
  /// A version the add-on wrote there.
  add_on,
  /// Only a note without digests fits it: nothing proves whose it is.
  unproven,
  /// Neither: the newest of the simulator's own (a patch), or the player's.
  other,
};

Standing standing_of(const StoreList& list, DigestCache& digests, const std::string& name);

/// Whether a file of the kept folder holds the bytes of the simulator
/// folder's file of that name.
bool same_as_simulator_file(const StoreList& list, DigestCache& digests, const std::string& name);

/// The add-on's folders (host folders) its lines copy from, found when they
/// are first needed: a later run, which meets only files it knows, never
/// looks for them.
using AddOnFolders = std::function<std::vector<std::string>()>;

/// The add-on's files by name, from the add-on's folders, read once and only
/// when first asked for: a file of the simulator folder is the add-on's when
/// it has the same size and bytes as one of them of that name (letter case
/// ignored), whatever any list says.
class AddOnFiles {
 public:
  AddOnFiles() = default;
  AddOnFiles(NameLookup& names, AddOnFolders folders) : names_(&names), folders_(std::move(folders)) {}

  /// Whether the file `name` of the simulator folder of `list` is one.
  bool holds(const StoreList& list, DigestCache& digests, const std::string& name) const;
  /// The files of the simulator folder of `list` that are.
  std::vector<std::string> in_folder(const StoreList& list, DigestCache& digests) const;

 private:
  using Files = std::multimap<std::string, std::pair<std::string, std::string>>;
  /// By key: a folder and a name.
  const Files& files() const;

  NameLookup* names_ = nullptr;
  AddOnFolders folders_;
  mutable std::optional<Files> files_;
};

}  // namespace korvale
