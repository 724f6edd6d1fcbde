/*
 * Loads the list of a store into memory, answers lookups from it and swaps it for a new one.
 * load() first passes usable(), which judges the folders and the list by their entry kinds, and
 * then either reads the list or, when there is none, weighs the files found in the kept folder.
 * entries_ and stamps_ hold the result, and index() derives the lookup tables from them. Since
 * stamp_index_ points into stamps_, a change to stamps_ has to be followed by index(). commit()
 * works on the disk first and changes the members last.
 */
#include "store/store_list.h"

#include <algorithm>

#include "base/fatal_error.h"
#include "base/temporary_name.h"
#include "base/text.h"
#include "store/run_log.h"
#include "store/store_standing.h"

namespace korvale {

namespace {

// The new list carries this name until commit() renames it. is_store_file() accepts it too, so a
// first commit killed before the rename does not make usable() refuse the store.
constexpr std::string_view new_manifest_name = "manifest.new";

}  // namespace

std::string shown_in_store(std::string_view name) {
  return std::string(store_folder_name) + "\\" + cp1252_from_utf8(name);
}

std::string shown_manifest() { return shown_in_store(manifest_name); }

bool is_store_file(std::string_view name) {
  return name == manifest_name || name == new_manifest_name || name == run_log_name ||
         name == digest_cache_name || name == new_digest_cache_name || name == put_back_temporary ||
         is_run_log_set_aside_name(name) || is_temporary_name(name);
}

StoreList::StoreList(NameLookup& names, StoreFiles& files, std::string folder)
    : names_(names),
      files_(files),
      folder_(std::move(folder)),
      store_(files_.joined(folder_, store_folder_name)),
      kept_(files_.joined(store_, kept_folder_name)),
      aside_(files_.joined(folder_, set_aside_folder_name)),
      temporary_copies_(files_.joined(store_, temporary_copies_folder_name)) {}

Status StoreList::usable() const {
  const EntryKind store = files_.entry_kind(folder_, store_folder_name);
  if (store == EntryKind::missing) return Status::done();
  // Nothing is looked up below a store that is no folder, since it could be a link leading
  // elsewhere; refusal() turns such a store down before it looks at `kept`.
  const EntryKind kept =
      store == EntryKind::folder ? files_.entry_kind(store_, kept_folder_name) : EntryKind::missing;
  if (Status refused = refusal(store, kept); !refused.ok()) return refused;
  const EntryKind list_kind = files_.entry_kind(store_, manifest_name);
  if (list_kind != EntryKind::missing && list_kind != EntryKind::file) {
    return Status::failed(shown_manifest() + " is not a file (a link?): it is left alone");
  }
  if (list_kind == EntryKind::missing) {
    // A killed first keep leaves a store without a list, but nothing in it
    // that the programs do not make.
    const std::vector<std::string> in_store = names_.matching(store_, "*.*");
    if (!std::all_of(in_store.begin(), in_store.end(),
                     [](const std::string& name) { return is_store_file(name); }))
      return Status::failed(std::string(store_folder_name) + " holds no list of kept files: it is left alone");
  }
  return Status::done();
}

// A list that reads as damaged still counts as loaded: the status is done and damage_ holds the
// reason, so callers have to ask damage() as well. After a failure loaded_ stays false, and the
// next call checks the folders again.
Status StoreList::load(DigestCache& digests) {
  if (loaded_) return Status::done();
  if (Status refused = usable(); !refused.ok()) return refused;
  const EntryKind store = files_.entry_kind(folder_, store_folder_name);
  Status status = Status::done();
  if (store != EntryKind::missing) {
    const EntryKind kept = files_.entry_kind(store_, kept_folder_name);
    status = files_.entry_kind(store_, manifest_name) == EntryKind::missing ? load_without_list(digests, kept)
                                                                            : read_list();
  }
  if (status.ok()) loaded_ = true;
  return status;
}

Status StoreList::refusal(EntryKind store, EntryKind kept) const {
  if (store != EntryKind::folder)
    return Status::failed(std::string(store_folder_name) + " is not a folder (a link?): it is left alone");
  if (kept != EntryKind::missing && kept != EntryKind::folder) {
    return Status::failed(shown_in_store(kept_folder_name) + " is not a folder (a link?): it is left alone");
  }
  return Status::done();
}

// One held file for which same_as_simulator_file() says no is enough to set damage_. If it says
// yes for each, or nothing is held, the store goes on as one whose list is empty.
Status StoreList::load_without_list(DigestCache& digests, EntryKind kept) {
  if (kept == EntryKind::folder) {
    for (const std::string& name : held_files()) {
      if (!same_as_simulator_file(*this, digests, name)) damage_ = "the list is missing";
    }
  }
  return Status::done();
}

Status StoreList::read_list() {
  const TextFile list = files_.read_text(store_, manifest_name);
  if (!list.status.ok()) return Status::failed(shown_manifest() + ": " + list.status.reason());
  ParsedManifest parsed = parse_manifest(list.text);
  on_disk_ = true;
  if (parsed.damaged_line != 0) {
    damage_ = parsed.damage;
    // A name can be both brought and stamped; `seen` holds keys so that it is told once, in the
    // spelling met first. With a brought PSP09.TPC and a stamp for psp09.tpc, only PSP09.TPC is
    // told. entries_ and stamps_ stay empty, so knows() answers no.
    std::set<std::string> seen;
    const auto tell = [&](const std::string& name) {
      if (seen.insert(names_.key(name)).second) damaged_list_names_.push_back(name);
    };
    for (const ManifestEntry& entry : parsed.entries) {
      if (entry.kind == ManifestEntry::Kind::brought) tell(entry.name);
    }
    for (const ManifestStamp& stamp : parsed.stamps) tell(stamp.name);
    return Status::done();
  }
  entries_ = std::move(parsed.entries);
  stamps_ = std::move(parsed.stamps);
  // A list of version 1.0 takes both steps, a later outdated one only the second. Both come before
  // index(): the first may grow stamps_, which would invalidate pointers in stamp_index_, and the
  // second sets the digests that go into kept_index_.
  if (parsed.version == ParsedManifest::Version::one_zero) note_what_version_one_left();
  if (parsed.version != ParsedManifest::Version::current) upgrade_kept_files();
  index();
  return Status::done();
}

void StoreList::load_or_throw(DigestCache& digests, const char* message) {
  if (const Status status = load(digests); !status.ok()) throw FatalError(message, status.reason());
}

void StoreList::note_what_version_one_left() {
  // Version 1.0 noted no versions: what stands under a name it knew is taken
  // for the add-on's, as version 1.0 took it, and noted so at the next
  // commit, so that a later change between runs still shows.
  std::vector<std::string> known;
  for (const ManifestEntry& entry : entries_) known.push_back(entry.name);
  const std::vector<std::vector<std::string>> present = names_.files_named(folder_, known);
  for (const std::vector<std::string>& files : present) {
    for (const std::string& name : files) {
      // The note has no digest, so only noted_without_digest() can match it, by size and time. A
      // file whose stamp cannot be had gets no note.
      if (const std::optional<FileStamp> stamp = files_.stamp(folder_, name))
        stamps_.push_back({name, *stamp, std::nullopt});
    }
  }
}

void StoreList::upgrade_kept_files() {
  outdated_ = true;
  for (ManifestEntry& entry : entries_) {
    if (entry.kind != ManifestEntry::Kind::kept) continue;
    const std::optional<FileIdentity> kept = files_.identity(kept_, entry.name);
    if (!kept) continue;
    // An earlier version put files back as second names of the kept files:
    // a write into the simulator's file would have reached the kept one.
    if (kept->links > 1) files_.copy_into(kept_, entry.name, kept_).ignore_failure();
    entry.digest = files_.digest(kept_, entry.name);
  }
}

void StoreList::index() {
  known_.clear();
  stamp_index_.clear();
  kept_index_.clear();
  for (const ManifestEntry& entry : entries_) {
    const std::string key = names_.key(entry.name);
    known_.insert(key);
    if (entry.kind == ManifestEntry::Kind::kept && entry.digest) kept_index_.emplace(key, *entry.digest);
  }
  for (const ManifestStamp& stamp : stamps_) stamp_index_.emplace(names_.key(stamp.name), &stamp);
}

bool StoreList::knows(const std::string& key) const { return known_.count(key) != 0; }

bool StoreList::noted(const std::string& key, const Digest& digest) const {
  // One key can have several notes, so the whole range is searched. A note without a digest equals
  // no digest and is passed over.
  for (auto [it, end] = stamp_index_.equal_range(key); it != end; ++it) {
    if (it->second->digest == digest) return true;
  }
  return false;
}

bool StoreList::noted_without_digest(const std::string& key, const FileStamp& stamp) const {
  // FAT keeps times to two seconds, and Windows to 100 nanoseconds.
  constexpr long long slack = 2000000000LL;
  for (auto [it, end] = stamp_index_.equal_range(key); it != end; ++it) {
    const ManifestStamp& note = *it->second;
    // Both differences are tested, so the file may be older or newer than the note. With a note at
    // 10000000000, a file at 12000000000 fits and one at 12000000001 does not; the size must match
    // exactly.
    if (!note.digest && note.stamp.size == stamp.size && note.stamp.mtime - stamp.mtime <= slack &&
        stamp.mtime - note.stamp.mtime <= slack) {
      return true;
    }
  }
  return false;
}

bool StoreList::kept_with(const std::string& key, const Digest& digest) const {
  for (auto [it, end] = kept_index_.equal_range(key); it != end; ++it) {
    if (it->second == digest) return true;
  }
  return false;
}

std::set<std::string> StoreList::kept_names() const {
  std::set<std::string> kept;
  for (const ManifestEntry& entry : entries_) {
    if (entry.kind == ManifestEntry::Kind::kept) kept.insert(entry.name);
  }
  return kept;
}

std::vector<std::string> StoreList::held_files() const {
  std::vector<std::string> held;
  for (const std::string& name : names_.matching(kept_, "*.*")) {
    if (!is_temporary_name(name) && !manifest_name_fault(name) &&
        files_.entry_kind(kept_, name) == EntryKind::file) {
      held.push_back(name);
    }
  }
  return held;
}

// The lists are taken by value and moved into the members only after the rename, so a failure at a
// step before it leaves what the run holds unchanged.
Replaced StoreList::commit(std::vector<ManifestEntry> entries, std::vector<ManifestStamp> stamps) {
  Status status = files_.write_text(store_, new_manifest_name, manifest_text(entries, stamps));
  // One flush for the kept files (or the files put back) and the new list.
  if (status.ok()) status = files_.flush(folder_);
  if (!status.ok()) {
    // What cannot be erased of a new list is left to the next commit, which
    // writes it anew.
    files_.erase(store_, new_manifest_name).ignore_failure();
    return {false, status};
  }
  const Replaced replaced = files_.replace(store_, new_manifest_name, manifest_name);
  // `renamed` decides, not the status: once the new list stands in place the members must follow
  // it, whatever else the caller is told.
  if (!replaced.renamed) {
    files_.erase(store_, new_manifest_name).ignore_failure();
    return replaced;
  }
  // The list on disk is this one now, in the form of this version.
  on_disk_ = true;
  outdated_ = false;
  entries_ = std::move(entries);
  stamps_ = std::move(stamps);
  index();
  return replaced;
}

Status StoreList::set_aside_damaged(std::string& name) {
  for (int number = 1;; ++number) {
    name = std::string(damaged_store_name);
    // Goes in front of the last character, so damaged_store_name has to end with its closing
    // bracket. Number 2 gives "Korvale originals (damaged 2)"; number 1 is not written.
    if (number > 1) name.insert(name.size() - 1, " " + std::to_string(number));
    if (files_.entry_kind(folder_, name) == EntryKind::missing) break;
  }
  if (Status status = files_.move(folder_, store_folder_name, folder_, name); !status.ok()) return status;
  // Gone from its place: nothing more is read or written there.
  on_disk_ = false;
  // The move is done by now, so a failed flush gives a failed status although the store already
  // stands under `name`.
  return files_.flush(folder_);
}

void StoreList::clear() {
  entries_.clear();
  stamps_.clear();
  // Needed even for empty lists: the old index would still point at the erased stamps.
  index();
}

void StoreList::drop() {
  if (on_disk_) files_.erase(store_, manifest_name).ignore_failure();
  // The run log and the digests are the programs' own, and go with the store.
  files_.erase(store_, run_log_name).ignore_failure();
  files_.erase(store_, digest_cache_name).ignore_failure();
  files_.remove_folder(kept_).ignore_failure();
  files_.remove_folder(temporary_copies_).ignore_failure();
  files_.remove_folder(store_).ignore_failure();
  on_disk_ = false;
}

}  // namespace korvale
