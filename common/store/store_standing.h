#pragma once

// What stands under a name of the simulator folder, told by its bytes alone
// (store.h): the list's kept files and notes, and the digests of the files.

#include <string>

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

}  // namespace korvale
