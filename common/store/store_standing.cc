/*
 * Tells whose bytes stand under a name of the simulator folder. standing_of asks the list, by key
 * and digest, while AddOnFiles compares with the add-on's own files and needs no notes in the
 * list. AddOnFiles gathers their names at the first question and answers later ones from the same
 * map.
 */
#include "store/store_standing.h"

namespace korvale {

Standing standing_of(const StoreList& list, DigestCache& digests, const std::string& name) {
  const std::optional<Digest> digest = digests.of(list.folder(), name);
  if (!digest) return Standing::missing;
  const std::string key = list.names().key(name);
  // The order settles a tie: bytes both kept and noted count as the simulator's own. The stamp
  // comes last, since it proves less than a digest.
  if (list.kept_with(key, *digest)) return Standing::original;
  if (list.noted(key, *digest)) return Standing::add_on;
  const std::optional<FileStamp> stamp = list.files().stamp(list.folder(), name);
  if (stamp && list.noted_without_digest(key, *stamp)) return Standing::unproven;
  return Standing::other;
}

bool same_as_simulator_file(const StoreList& list, DigestCache& digests, const std::string& name) {
  const std::optional<Digest> original = digests.of(list.folder(), name);
  // Without the check of `original`, two names without a digest would compare equal, both being
  // empty.
  return original && digests.of(list.kept(), name) == original;
}

const AddOnFiles::Files& AddOnFiles::files() const {
  if (!files_) {
    files_.emplace();
    if (folders_) {
      for (const std::string& folder : folders_()) {
        for (std::string& name : names_->matching(folder, "*.*"))
          files_->emplace(names_->key(name), std::pair{folder, name});
      }
    }
  }
  return *files_;
}

bool AddOnFiles::holds(const StoreList& list, DigestCache& digests, const std::string& name) const {
  if (!folders_) return false;
  auto [it, end] = files().equal_range(list.names().key(name));
  if (it == end) return false;
  const std::optional<FileStamp> stamp = list.files().stamp(list.folder(), name);
  if (!stamp) return false;
  std::optional<Digest> digest;
  for (; it != end; ++it) {
    const auto& [folder, add_on_name] = it->second;
    const std::optional<FileStamp> theirs = list.files().stamp(folder, add_on_name);
    // Sizes first: the bytes are read only of a file that may be the same.
    if (!theirs || theirs->size != stamp->size) continue;
    // Taken once, at the first candidate of equal size, and reused for the others.
    if (!digest) digest = digests.of(list.folder(), name);
    if (digest && digests.of(folder, add_on_name, Links::followed) == digest) return true;
  }
  return false;
}

std::vector<std::string> AddOnFiles::in_folder(const StoreList& list, DigestCache& digests) const {
  std::vector<std::string> found;
  if (!folders_ || files().empty()) return found;
  for (std::string& name : list.names().matching(list.folder(), "*.*")) {
    if (holds(list, digests, name)) found.push_back(std::move(name));
  }
  return found;
}

}  // namespace korvale
