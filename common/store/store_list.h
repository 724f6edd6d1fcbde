#pragma once

// The list of a store of originals (store.h) as a run holds it: the names
// the store knows, kept or brought, and the notes of the versions the
// add-on wrote, both indexed by key (letter case ignored). It is read once,
// the lists of earlier versions included, and replaced only by commit(),
// which writes it anew beside the old one, flushes and renames it. A store
// folder that the programs cannot be shown to have made is refused here,
// before anything reads or writes in it.

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/temporary_name.h"
#include "files/store_files.h"
#include "names/name_lookup.h"
#include "records/digest_cache.h"
#include "records/manifest.h"

namespace korvale {

inline constexpr std::string_view kept_folder_name = "files";
inline constexpr std::string_view manifest_name = "manifest.txt";
/// Beside the store: files that nothing proves to be the add-on's or the
/// simulator's, moved out of the way rather than erased or overwritten.
inline constexpr std::string_view set_aside_folder_name = "Korvale set aside";

/// What a store with a damaged list is renamed to when the player sets it
/// aside: this name, or when it is taken this name with " 2", " 3"... before
/// the closing bracket.
inline constexpr std::string_view damaged_store_name = "Korvale originals (damaged)";

/// What to do about a damaged list, as the set-ups' stop on it says.
inline constexpr const char* damaged_list_way_out =
    "Run restore: it puts back the files the store holds, and can then set the\n"
    "damaged store aside, so that set-ups can run again.";

/// The message of the fatal error when a file cannot be kept.
inline constexpr const char* cannot_keep = "The simulator's own files could not be kept";
/// The message of the fatal error when restore cannot use the store.
inline constexpr const char* cannot_use_store = "The store of the simulator's own files cannot be used";

/// A name of the store folder as the screen shows it, from the simulator
/// folder.
std::string shown_in_store(std::string_view name);
std::string shown_manifest();

/// The files of the store folder itself that only the programs make.
bool is_store_file(std::string_view name);

class StoreList {
 public:
  /// The list of the store of a simulator folder (as NameLookup gives
  /// folders).
  StoreList(NameLookup& names, StoreFiles& files, std::string folder);

  NameLookup& names() const { return names_; }
  StoreFiles& files() const { return files_; }
  /// The simulator folder, the store folder, its kept folder and the folder
  /// of what is set aside.
  const std::string& folder() const { return folder_; }
  const std::string& store() const { return store_; }
  const std::string& kept() const { return kept_; }
  const std::string& aside() const { return aside_; }
  /// The store's folder of temporary copies (temporary_name.h).
  const std::string& temporary_copies() const { return temporary_copies_; }

  /// Reads the list, once; a failed status says why the store cannot be
  /// used at all (a damaged list is told by damage() instead). `digests`
  /// tells the kept files that a killed first keep left without a list.
  Status load(DigestCache& digests);
  /// What load() refuses of the store's folders, told without reading the
  /// list.
  Status usable() const;
  /// load(), throwing FatalError (`message`, with the reason) when it fails.
  void load_or_throw(DigestCache& digests, const char* message);
  bool loaded() const { return loaded_; }
  /// Why the list cannot be used ("line 3 ..."); empty when it can.
  const std::string& damage() const { return damage_; }
  /// Of a damaged list, the names that its lines before the damage say the
  /// add-on brought or wrote: what it can still tell.
  const std::vector<std::string>& damaged_list_names() const { return damaged_list_names_; }
  /// Renames the store folder, whose list is damaged, to a free name beside
  /// it (damaged_store_name); nothing in it is deleted. Gives the name it got
  /// in `name`.
  Status set_aside_damaged(std::string& name);
  /// The list is of an earlier version: the next keep writes it anew.
  bool outdated() const { return outdated_; }
  /// Whether the list is on disk.
  bool on_disk() const { return on_disk_; }

  const std::vector<ManifestEntry>& entries() const { return entries_; }
  const std::vector<ManifestStamp>& stamps() const { return stamps_; }
  /// Whether the list names the key (NameLookup::key()).
  bool knows(const std::string& key) const;
  /// Whether the list notes a version of these bytes under the key.
  bool noted(const std::string& key, const Digest& digest) const;
  /// Whether a note without digests fits the file's size and time under
  /// the key.
  bool noted_without_digest(const std::string& key, const FileStamp& stamp) const;
  /// Whether a kept file of the key has these bytes.
  bool kept_with(const std::string& key, const Digest& digest) const;
  std::set<std::string> kept_names() const;
  /// The plain files of the kept folder that can be put back when nothing
  /// else tells them (the list is damaged or missing).
  std::vector<std::string> held_files() const;

  /// Writes a list of `entries` and `stamps` as a new file, flushes it with
  /// what was written into the simulator folder and the store before, and
  /// renames it over the old list; once renamed, that is the list.
  Replaced commit(std::vector<ManifestEntry> entries, std::vector<ManifestStamp> stamps);
  /// The list names nothing any more (it is about to go with the store).
  void clear();
  /// Removes the list and the store's folders, once the list names nothing.
  void drop();

 private:
  /// Why the store folder or what it holds is refused, if it is.
  Status refusal(EntryKind store, EntryKind kept) const;
  /// A store without a list: a killed first keep's, or refused.
  Status load_without_list(DigestCache& digests, EntryKind kept);
  Status read_list();
  /// Notes what stands under the names a list of version 1.0 knew.
  void note_what_version_one_left();
  /// A list of an earlier version: the digests of the kept files, and a kept
  /// file that shares its bytes with another name (as an earlier version's
  /// put back left it) made a file of its own.
  void upgrade_kept_files();
  void index();

  NameLookup& names_;
  StoreFiles& files_;
  std::string folder_;
  std::string store_;
  std::string kept_;
  std::string aside_;
  std::string temporary_copies_;
  bool loaded_ = false;
  bool outdated_ = false;
  bool on_disk_ = false;
  std::string damage_;
  std::vector<std::string> damaged_list_names_;
  std::vector<ManifestEntry> entries_;
  std::vector<ManifestStamp> stamps_;
  std::set<std::string> known_;
  std::multimap<std::string, const ManifestStamp*> stamp_index_;
  std::multimap<std::string, Digest> kept_index_;
};

}  // namespace korvale
