#include "store/store_standing.h"

namespace korvale {

Standing standing_of(const StoreList& list, DigestCache& digests, const std::string& name) {
  const std::optional<Digest> digest = digests.of(list.folder(), name);
  if (!digest) return Standing::missing;
  const std::string key = list.names().key(name);
  if (list.kept_with(key, *digest)) return Standing::original;
  if (list.noted(key, *digest)) return Standing::add_on;
  const std::optional<FileStamp> stamp = list.files().stamp(list.folder(), name);
  if (stamp && list.noted_without_digest(key, *stamp)) return Standing::unproven;
  return Standing::other;
}

bool same_as_simulator_file(const StoreList& list, DigestCache& digests, const std::string& name) {
  const std::optional<Digest> original = digests.of(list.folder(), name);
  return original && digests.of(list.kept(), name) == original;
}

}  // namespace korvale
