#pragma once

// The keep of the store of originals (store.h): what a command line is about
// to change is kept, noted or set aside, and the list written, before the
// line runs. It works on a list that is loaded.

#include <span>
#include <string>
#include <vector>

#include "commands/line_effects.h"
#include "records/digest_cache.h"
#include "store/store_list.h"
#include "store/store_standing.h"

namespace korvale {

class Keep {
 public:
  Keep(StoreList& list, DigestCache& digests, const AddOnFiles& add_on)
      : list_(list), digests_(digests), add_on_(add_on) {}

  /// Store::keep() once the list is loaded.
  void keep(std::span<const std::string> written, std::span<const std::string> erased,
            std::span<const FileCopy> copies);

 private:
  /// The files of known names the line changes, by what they are.
  struct KnownFiles {
    /// No version the add-on wrote: kept anew.
    std::vector<std::string> newer;
    /// Nothing proves whose they are: set aside.
    std::vector<std::string> unproven;
  };

  std::vector<ManifestEntry> unknown_entries(std::span<const std::string> written,
                                             std::span<const std::string> erased);
  KnownFiles sort_known(std::span<const std::string> written, std::span<const std::string> erased);
  /// The notes of the versions a line writes that the list lacks.
  std::vector<ManifestStamp> new_notes(std::span<const FileCopy> copies);
  /// The first of the names this keep lists; throws FatalError (cannot_keep)
  /// when one of them cannot stand in the list.
  std::string first_listed_name(std::span<const ManifestEntry> fresh, const KnownFiles& known,
                                std::span<const ManifestStamp> notes) const;
  /// Makes the store's folders unless they are there; true when this call
  /// made them. Throws FatalError (cannot_keep, naming `first_name`) when it
  /// cannot, leaving no store.
  bool make_store(const std::string& first_name);
  /// Copies the files of the kept entries into the store and gives each its
  /// digest; throws FatalError (cannot_keep) when one cannot be copied, the
  /// keep undone.
  std::vector<std::string> keep_originals(std::span<ManifestEntry> fresh, bool made_store);
  /// Keeps the newer versions in place of the kept ones, in `entries`.
  void keep_newer(std::span<const std::string> newer, std::vector<ManifestEntry>& entries,
                  std::span<const std::string> copied, bool made_store);
  /// Copies the unproven files into "Korvale set aside" before the line
  /// overwrites or erases them.
  void set_aside_copies(std::span<const std::string> unproven);
  /// Of the newer versions about to be kept, those that are the add-on's by
  /// their bytes: they are kept no more, and each gets a note of the version
  /// the add-on wrote.
  std::vector<ManifestStamp> take_add_on_files(KnownFiles& known);
  /// Erases the copies of a failed keep, and the store's folders when the
  /// keep made them.
  void undo_keep(std::span<const std::string> copied, bool made_store);

  StoreList& list_;
  DigestCache& digests_;
  const AddOnFiles& add_on_;
};

}  // namespace korvale
