#include "store.h"

#include <algorithm>
#include <map>

#include "fatal_error.h"
#include "temporary_name.h"
#include "test_pause.h"
#include "text.h"

namespace korvale {

namespace {

constexpr std::string_view new_manifest_name = "manifest.new";

/// A name of the store folder as the screen shows it, from the simulator
/// folder.
std::string shown_in_store(std::string_view name) {
  return std::string(store_folder_name) + "\\" + cp1252_from_utf8(name);
}
std::string shown_manifest() { return shown_in_store(manifest_name); }

[[noreturn]] void fail_to_keep(std::string_view name, const std::string& reason) {
  throw FatalError(cannot_keep, cp1252_from_utf8(name) + ": " + reason);
}

/// The files of the store folder itself that only the programs make.
bool is_store_file(std::string_view name) {
  return name == manifest_name || name == new_manifest_name || name == run_log_name ||
         name == digest_cache_name || name == new_digest_cache_name || name == put_back_temporary ||
         is_run_log_set_aside_name(name) || is_temporary_name(name);
}

bool has(const std::vector<Digest>& digests, const Digest& digest) {
  return std::find(digests.begin(), digests.end(), digest) != digests.end();
}

}  // namespace

Store::Store(NameLookup& names, StoreFiles& files, std::string folder)
    : names_(names),
      files_(files),
      folder_(std::move(folder)),
      store_(files_.joined(folder_, store_folder_name)),
      kept_(files_.joined(store_, kept_folder_name)),
      aside_(files_.joined(folder_, set_aside_folder_name)),
      digests_(files_, store_) {}

Status Store::load() {
  if (loaded_) return Status::done();
  const EntryKind store = files_.entry_kind(folder_, store_folder_name);
  if (store == EntryKind::missing) {
    loaded_ = true;
    return Status::done();
  }
  const std::string shown_store(store_folder_name);
  if (store != EntryKind::folder)
    return Status::failed(shown_store + " is not a folder (a link?): it is left alone");
  const EntryKind kept = files_.entry_kind(store_, kept_folder_name);
  if (kept != EntryKind::missing && kept != EntryKind::folder) {
    return Status::failed(shown_in_store(kept_folder_name) + " is not a folder (a link?): it is left alone");
  }
  const EntryKind list_kind = files_.entry_kind(store_, manifest_name);
  if (list_kind != EntryKind::missing && list_kind != EntryKind::file) {
    return Status::failed(shown_manifest() + " is not a file (a link?): it is left alone");
  }
  if (list_kind == EntryKind::missing) {
    // A killed first keep leaves a store without a list, but nothing in it
    // that the programs do not make.
    const std::vector<std::string> in_store = names_.matching(store_, "*.*");
    const bool ours = std::all_of(in_store.begin(), in_store.end(),
                                  [](const std::string& name) { return is_store_file(name); });
    if (!ours) {
      return Status::failed(shown_store + " holds no list of kept files: it is left alone");
    }
    if (kept == EntryKind::folder) {
      for (const std::string& name : held_files()) {
        if (!same_as_simulator_file(name)) damage_ = "the list is missing";
      }
    }
    loaded_ = true;
    return Status::done();
  }
  const TextFile list = files_.read_text(store_, manifest_name);
  if (!list.status.ok()) return Status::failed(shown_manifest() + ": " + list.status.reason());
  ParsedManifest parsed = parse_manifest(list.text);
  store_made_ = true;
  if (parsed.damaged_line != 0) {
    damage_ = parsed.damage;
  } else {
    entries_ = std::move(parsed.entries);
    stamps_ = std::move(parsed.stamps);
    if (parsed.version == ParsedManifest::Version::one_zero) note_what_version_one_left();
    if (parsed.version != ParsedManifest::Version::current) upgrade_kept_files();
    index_stamps();
  }
  know(entries_);
  loaded_ = true;
  return Status::done();
}

Status Store::usable() { return load(); }

void Store::note_what_version_one_left() {
  // Version 1.0 noted no versions: what stands under a name it knew is taken
  // for the add-on's, as version 1.0 took it, and noted so at the next
  // commit, so that a later change between runs still shows.
  std::vector<std::string> known;
  for (const ManifestEntry& entry : entries_) known.push_back(entry.name);
  const std::vector<std::vector<std::string>> present = names_.files_named(folder_, known);
  for (const std::vector<std::string>& files : present) {
    for (const std::string& name : files) {
      if (const std::optional<FileStamp> stamp = files_.stamp(folder_, name)) stamps_.push_back({name, *stamp, std::nullopt});
    }
  }
}

void Store::upgrade_kept_files() {
  upgrade_ = true;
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

void Store::load_or_throw(const char* message) {
  if (const Status status = load(); !status.ok()) throw FatalError(message, status.reason());
}

void Store::know(std::span<const ManifestEntry> entries) {
  for (const ManifestEntry& entry : entries) known_.insert(names_.key(entry.name));
}

void Store::keep(std::span<const std::string> written, std::span<const std::string> erased,
                 std::span<const FileCopy> copies) {
  load_or_throw(cannot_keep);
  if (!damage_.empty()) throw FatalError(cannot_keep, shown_manifest() + ": " + damage_);
  std::vector<ManifestEntry> fresh = unknown_entries(written, erased);
  std::vector<std::string> newer;
  std::vector<std::string> unproven;
  sort_known(written, erased, &newer, &unproven);
  const std::vector<ManifestStamp> notes = new_notes(copies);
  if (fresh.empty() && newer.empty() && unproven.empty() && notes.empty() && !upgrade_) return;
  std::vector<std::string> names(newer);
  for (const ManifestEntry& entry : fresh) names.push_back(entry.name);
  for (const ManifestStamp& note : notes) names.push_back(note.name);
  names.insert(names.end(), unproven.begin(), unproven.end());
  for (const std::string& name : names) {
    if (manifest_name_fault(name)) fail_to_keep(name, "the list of the kept files cannot hold this name");
  }
  const bool made_store = make_store(names.empty() ? std::string(manifest_name) : names.front());
  set_aside_copies(unproven);
  const std::vector<std::string> copied = keep_originals(fresh, made_store);
  std::vector<ManifestEntry> entries = entries_;
  entries.insert(entries.end(), fresh.begin(), fresh.end());
  // A newer version takes the place of the kept one; the list names it
  // either way, so a failed keep does not undo it.
  for (const std::string& name : newer) {
    const std::optional<Digest> digest = digests_.of(folder_, name);
    if (const Status status = files_.copy_into(folder_, name, kept_); !status.ok()) {
      undo_keep(copied, made_store);
      fail_to_keep(name, status.reason());
    }
    const auto entry =
        std::find_if(entries.begin(), entries.end(), [&](const ManifestEntry& e) { return e.name == name; });
    if (entry == entries.end()) {
      entries.push_back({ManifestEntry::Kind::kept, name, digest});
    } else {
      entry->kind = ManifestEntry::Kind::kept;
      entry->digest = digest;
    }
  }
  std::vector<ManifestStamp> stamps = stamps_;
  stamps.insert(stamps.end(), notes.begin(), notes.end());
  const Replaced committed = commit(entries, stamps);
  if (committed.renamed) {
    // The list on disk names the new kept files now: they stay.
    store_made_ = true;
    upgrade_ = false;
    entries_ = std::move(entries);
    stamps_ = std::move(stamps);
    index_stamps();
    know(fresh);
  }
  if (!committed.status.ok()) {
    if (!committed.renamed) undo_keep(copied, made_store);
    throw FatalError(cannot_keep, shown_manifest() + ": " + committed.status.reason());
  }
}

void Store::wrote(std::span<const FileCopy> copies) {
  for (const FileCopy& copy : copies) {
    if (const std::optional<Digest> digest = digests_.of(copy.folder, copy.name, Links::followed))
      digests_.wrote(folder_, copy.landing, *digest);
  }
}

void Store::finish() {
  if (loaded_ && store_made_ && damage_.empty()) digests_.save();
}

void Store::index_stamps() {
  stamp_index_.clear();
  for (const ManifestStamp& stamp : stamps_) stamp_index_.emplace(names_.key(stamp.name), &stamp);
}

bool Store::noted(const std::string& name, const Digest& digest) const {
  for (auto [it, end] = stamp_index_.equal_range(names_.key(name)); it != end; ++it) {
    if (it->second->digest == digest) return true;
  }
  return false;
}

bool Store::noted_without_digest(const std::string& name, const FileStamp& stamp) const {
  // FAT keeps times to two seconds, and Windows to 100 nanoseconds.
  constexpr long long slack = 2000000000LL;
  for (auto [it, end] = stamp_index_.equal_range(names_.key(name)); it != end; ++it) {
    const ManifestStamp& note = *it->second;
    if (!note.digest && note.stamp.size == stamp.size && note.stamp.mtime - stamp.mtime <= slack &&
        stamp.mtime - note.stamp.mtime <= slack) {
      return true;
    }
  }
  return false;
}

std::vector<Digest> Store::kept_digests(const std::string& key) const {
  std::vector<Digest> digests;
  for (const ManifestEntry& entry : entries_) {
    if (entry.kind == ManifestEntry::Kind::kept && entry.digest && names_.key(entry.name) == key)
      digests.push_back(*entry.digest);
  }
  return digests;
}

Store::Standing Store::standing_of(const std::string& name) {
  const std::optional<Digest> digest = digests_.of(folder_, name);
  if (!digest) return Standing::missing;
  if (has(kept_digests(names_.key(name)), *digest)) return Standing::original;
  if (noted(name, *digest)) return Standing::add_on;
  const std::optional<FileStamp> stamp = files_.stamp(folder_, name);
  if (stamp && noted_without_digest(name, *stamp)) return Standing::unproven;
  return Standing::other;
}

void Store::sort_known(std::span<const std::string> written, std::span<const std::string> erased,
                       std::vector<std::string>* newer, std::vector<std::string>* unproven) {
  std::vector<std::string> present;
  for (const std::string& name : erased) {
    if (known_.count(names_.key(name)) != 0) present.push_back(name);
  }
  std::vector<std::string> known_written;
  for (const std::string& name : written) {
    if (known_.count(names_.key(name)) != 0) known_written.push_back(name);
  }
  if (!known_written.empty()) {
    for (const std::vector<std::string>& found : names_.files_named(folder_, known_written)) {
      present.insert(present.end(), found.begin(), found.end());
    }
  }
  std::set<std::string> seen;
  for (const std::string& name : present) {
    if (!seen.insert(name).second) continue;
    switch (standing_of(name)) {
      case Standing::other:
        newer->push_back(name);
        break;
      case Standing::unproven:
        unproven->push_back(name);
        break;
      default:
        break;
    }
  }
}

std::vector<ManifestStamp> Store::new_notes(std::span<const FileCopy> copies) {
  std::vector<ManifestStamp> notes;
  for (const FileCopy& copy : copies) {
    // What a COPY reads, through a link in the add-on's folder too.
    const std::optional<Digest> digest = digests_.of(copy.folder, copy.name, Links::followed);
    const std::optional<FileIdentity> source = files_.identity(copy.folder, copy.name, Links::followed);
    if (!digest || !source || noted(copy.landing, *digest)) continue;
    const FileStamp stamp{source->size, source->mtime};
    const std::string key = names_.key(copy.landing);
    const bool noted_now = std::any_of(notes.begin(), notes.end(), [&](const ManifestStamp& note) {
      return note.digest == digest && names_.key(note.name) == key;
    });
    if (!noted_now) notes.push_back({copy.landing, stamp, digest});
  }
  return notes;
}

std::vector<ManifestEntry> Store::unknown_entries(std::span<const std::string> written,
                                                  std::span<const std::string> erased) {
  std::vector<ManifestEntry> fresh;
  std::set<std::string> fresh_kept;
  const auto keep_file = [&](const std::string& name) {
    if (known_.count(names_.key(name)) == 0 && fresh_kept.insert(name).second) {
      fresh.push_back({ManifestEntry::Kind::kept, name});
    }
  };
  for (const std::string& name : erased) keep_file(name);

  // Only the written names the store does not know are looked up.
  std::vector<std::string> unknown;
  std::set<std::string> unknown_keys;
  for (const std::string& name : written) {
    const std::string key = names_.key(name);
    if (known_.count(key) == 0 && unknown_keys.insert(key).second) unknown.push_back(name);
  }
  if (unknown.empty()) return fresh;
  const std::vector<std::vector<std::string>> present = names_.files_named(folder_, unknown);
  std::set<std::string> fresh_keys;
  for (const ManifestEntry& entry : fresh) fresh_keys.insert(names_.key(entry.name));
  for (std::size_t i = 0; i < unknown.size(); ++i) {
    for (const std::string& name : present[i]) keep_file(name);
    if (present[i].empty() && fresh_keys.insert(names_.key(unknown[i])).second) {
      fresh.push_back({ManifestEntry::Kind::brought, unknown[i]});
    }
  }
  return fresh;
}

bool Store::make_store(const std::string& first_name) {
  if (store_made_) return false;
  for (const std::string& folder : {store_, kept_}) {
    if (const Status status = files_.make_folder(folder); !status.ok()) {
      undo_keep({}, true);
      fail_to_keep(first_name, status.reason());
    }
  }
  return true;
}

std::vector<std::string> Store::keep_originals(std::span<ManifestEntry> fresh, bool made_store) {
  std::vector<std::string> copied;
  for (ManifestEntry& entry : fresh) {
    if (entry.kind != ManifestEntry::Kind::kept) continue;
    entry.digest = digests_.of(folder_, entry.name);
    if (const Status status = files_.copy_into(folder_, entry.name, kept_); !status.ok()) {
      undo_keep(copied, made_store);
      fail_to_keep(entry.name, status.reason());
    }
    copied.push_back(entry.name);
  }
  return copied;
}

void Store::set_aside_copies(std::span<const std::string> unproven) {
  for (const std::string& name : unproven) {
    // The first of "Korvale set aside", its folders "2", "3", ... that holds
    // no other file of that name.
    std::string folder = aside_;
    for (int number = 2;; ++number) {
      if (const Status status = files_.make_folder(folder); !status.ok()) fail_to_keep(name, status.reason());
      const EntryKind there = files_.entry_kind(folder, name);
      if (there == EntryKind::missing) break;
      if (there == EntryKind::file && digests_.of(folder, name) == digests_.of(folder_, name)) break;
      folder = files_.joined(aside_, std::to_string(number));
    }
    if (const Status status = files_.copy_into(folder_, name, folder); !status.ok())
      fail_to_keep(name, status.reason());
  }
}

void Store::undo_keep(std::span<const std::string> copied, bool made_store) {
  // Only what this keep made goes: its copies, which no list names, and the
  // store's folders if it made them (removed only when empty). A copy that
  // cannot be erased stays; the list does not name it.
  for (const std::string& name : copied) files_.erase(kept_, name).ignore_failure();
  if (made_store) {
    files_.remove_folder(kept_).ignore_failure();
    files_.remove_folder(store_).ignore_failure();
  }
}

Replaced Store::commit(std::span<const ManifestEntry> entries, std::span<const ManifestStamp> stamps) {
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
  if (!replaced.renamed) files_.erase(store_, new_manifest_name).ignore_failure();
  return replaced;
}

std::set<std::string> Store::kept_names() const {
  std::set<std::string> kept;
  for (const ManifestEntry& entry : entries_) {
    if (entry.kind == ManifestEntry::Kind::kept) kept.insert(entry.name);
  }
  return kept;
}

std::multimap<std::string, std::string> Store::present_files() {
  std::multimap<std::string, std::string> present;
  for (std::string& name : names_.matching(folder_, "*.*"))
    present.emplace(names_.key(name), std::move(name));
  return present;
}

bool Store::same_as_simulator_file(const std::string& name) {
  const std::optional<Digest> original = digests_.of(folder_, name);
  return original && digests_.of(kept_, name) == original;
}

std::vector<std::string> Store::held_files() {
  std::vector<std::string> held;
  for (const std::string& name : names_.matching(kept_, "*.*")) {
    if (!is_temporary_name(name) && !manifest_name_fault(name) &&
        files_.entry_kind(kept_, name) == EntryKind::file) {
      held.push_back(name);
    }
  }
  return held;
}

void Store::sort_leftovers(std::vector<std::pair<std::string, std::string>>* ours,
                           std::vector<std::string>* theirs) {
  for (const std::string& name : names_.matching(folder_, "*.*")) {
    // A copy of an add-on's line that a killed run left, or a player's file
    // of that form: nothing tells them apart.
    if (is_temporary_name(name)) theirs->push_back(cp1252_from_utf8(name));
  }
  if (files_.entry_kind(folder_, store_folder_name) != EntryKind::folder) return;
  for (const std::string& name : names_.matching(store_, "*.*")) {
    // A run log set aside stays for the player to look at.
    if (name == manifest_name || name == run_log_name || is_run_log_set_aside_name(name)) continue;
    if (is_store_file(name)) {
      ours->emplace_back(store_, name);
    } else {
      theirs->push_back(shown_in_store(name));
    }
  }
  if (files_.entry_kind(store_, kept_folder_name) != EntryKind::folder) return;
  const std::set<std::string> kept = kept_names();
  const bool list_usable = damage_.empty();
  for (const std::string& name : names_.matching(kept_, "*.*")) {
    if (list_usable && kept.count(name) != 0) continue;
    if (is_temporary_name(name) || (list_usable && same_as_simulator_file(name))) {
      ours->emplace_back(kept_, name);
    } else if (list_usable) {
      theirs->push_back(shown_in_store(std::string(kept_folder_name) + "\\" + name));
    }
  }
}

void Store::remove_leftovers() {
  std::vector<std::pair<std::string, std::string>> ours;
  std::vector<std::string> theirs;
  sort_leftovers(&ours, &theirs);
  for (const auto& [folder, name] : ours) files_.erase(folder, name).ignore_failure();
}

std::vector<Store::NameGroup> Store::name_groups() const {
  std::vector<NameGroup> groups;
  for (const ManifestEntry& entry : entries_) {
    const std::string key = names_.key(entry.name);
    auto group = std::find_if(groups.begin(), groups.end(), [&](const NameGroup& g) { return g.key == key; });
    if (group == groups.end()) group = groups.insert(groups.end(), NameGroup{key, {}});
    if (entry.kind == ManifestEntry::Kind::kept) group->kept.push_back(entry.name);
  }
  return groups;
}

bool Store::usable(const std::string& name, std::vector<std::string>* lost) {
  const EntryKind kind = files_.entry_kind(kept_, name);
  if (kind == EntryKind::file) return true;
  if (lost) {
    lost->push_back("The kept copy of " + cp1252_from_utf8(name) + " is " +
                    (kind == EntryKind::missing ? "missing" : "not a plain file") +
                    ": it cannot be put back");
  }
  return false;
}

Store::Sorted Store::sort_for_restore(const std::vector<NameGroup>& groups,
                                      const std::multimap<std::string, std::string>& present) {
  Sorted sorted;
  for (const NameGroup& group : groups) {
    for (auto [it, end] = present.equal_range(group.key); it != end; ++it) {
      const std::string& name = it->second;
      const bool kept = std::find(group.kept.begin(), group.kept.end(), name) != group.kept.end();
      const Standing standing = standing_of(name);
      if (standing == Standing::unproven && !group.kept.empty()) {
        // The kept original comes back over it: it goes aside, not away.
        sorted.set_aside.push_back(name);
      } else if (standing == Standing::add_on && !kept) {
        // A kept spelling is put back over it.
        sorted.erase.push_back(name);
      } else if ((standing == Standing::other || standing == Standing::unproven) && group.kept.empty()) {
        // Under a brought name, no version the add-on can be shown to have
        // written, whatever the list says: the player's, left where it is.
        sorted.left.push_back(cp1252_from_utf8(name));
      }
    }
    for (const std::string& name : group.kept) {
      // Back already (a restore stopped before it dropped the name), or a
      // newer version of the simulator's own in place: nothing to put back.
      const Standing standing = standing_of(name);
      if (standing == Standing::original || standing == Standing::other) continue;
      if (usable(name, &sorted.lost)) sorted.put_back.push_back(name);
    }
  }
  return sorted;
}

Store::Plan Store::plan() {
  load_or_throw(cannot_use_store);
  Plan plan;
  std::vector<std::pair<std::string, std::string>> ours;
  sort_leftovers(&ours, &plan.left_alone);
  if (!damage_.empty()) {
    plan.damage = damage_;
    plan.put_back = static_cast<int>(held_files().size());
    plan.kept = plan.put_back;
    plan.holds_anything = true;
    return plan;
  }
  plan.holds_anything = !entries_.empty();
  Sorted sorted = sort_for_restore(name_groups(), present_files());
  plan.kept = static_cast<int>(kept_names().size());
  plan.put_back = static_cast<int>(sorted.put_back.size());
  plan.erase = static_cast<int>(sorted.erase.size());
  plan.set_aside = static_cast<int>(sorted.set_aside.size());
  plan.lost = std::move(sorted.lost);
  plan.left_alone.insert(plan.left_alone.end(), sorted.left.begin(), sorted.left.end());
  return plan;
}

void Store::tidy() {
  if (!load().ok() || !entries_.empty() || !damage_.empty()) return;
  remove_leftovers();
  drop_store();
}

void Store::drop_store() {
  if (store_made_) files_.erase(store_, manifest_name).ignore_failure();
  // The run log and the digests are the programs' own, and go with the store.
  files_.erase(store_, run_log_name).ignore_failure();
  files_.erase(store_, digest_cache_name).ignore_failure();
  files_.remove_folder(kept_).ignore_failure();
  files_.remove_folder(store_).ignore_failure();
  store_made_ = false;
}

Status Store::move_aside(const std::string& name) {
  std::string folder = aside_;
  for (int number = 2;; ++number) {
    if (Status status = files_.make_folder(folder); !status.ok()) return status;
    if (files_.entry_kind(folder, name) == EntryKind::missing) break;
    folder = files_.joined(aside_, std::to_string(number));
  }
  return files_.move(folder_, name, folder, name);
}

Store::Outcome Store::restore() {
  load_or_throw(cannot_use_store);
  if (!damage_.empty()) return restore_held();
  Outcome outcome;
  remove_leftovers();
  const std::vector<NameGroup> groups = name_groups();
  const Sorted sorted = sort_for_restore(groups, present_files());
  std::set<std::string> failed;
  // Every other spelling goes before any file comes back: on a folder that
  // ignores letter case an erase after the put back would take the file
  // just put back.
  for (const std::string& name : sorted.set_aside) {
    if (const Status status = move_aside(name); !status.ok()) {
      outcome.failures.emplace_back(cp1252_from_utf8(name), status.reason());
      failed.insert(names_.key(name));
    } else {
      outcome.set_aside.push_back(cp1252_from_utf8(name));
    }
  }
  for (const std::string& name : sorted.erase) {
    if (const Status status = files_.erase(folder_, name); !status.ok()) {
      outcome.failures.emplace_back(cp1252_from_utf8(name), status.reason());
      failed.insert(names_.key(name));
    } else {
      ++outcome.erased;
    }
  }
  for (const std::string& name : sorted.put_back) {
    if (failed.count(names_.key(name)) != 0) continue;
    if (const Status status = files_.put_back(kept_, name, folder_); !status.ok()) {
      outcome.failures.emplace_back(cp1252_from_utf8(name), status.reason());
      failed.insert(names_.key(name));
    } else if (++outcome.put_back == 1) {
      pause_for_test("restoring");
    }
  }
  std::set<std::string> done;
  for (const NameGroup& group : groups) {
    if (failed.count(group.key) == 0) done.insert(group.key);
  }
  if (!done.empty() && !forget(done, outcome)) return outcome;
  if (entries_.empty()) {
    drop_store();
  } else {
    digests_.save();
  }
  return outcome;
}

Store::Outcome Store::restore_held() {
  // Without a list nothing shows what the add-on brought: only the kept
  // files go back, and what stays of one (one put back as a copy) goes once
  // the file is back on disk.
  Outcome outcome;
  std::vector<std::string> back;
  for (const std::string& name : held_files()) {
    if (const Status status = files_.put_back(kept_, name, folder_); !status.ok()) {
      outcome.failures.emplace_back(cp1252_from_utf8(name), status.reason());
    } else {
      back.push_back(name);
    }
  }
  if (back.empty()) return outcome;
  if (const Status status = files_.flush(folder_); !status.ok()) {
    outcome.failures.emplace_back(cp1252_from_utf8(back.front()), status.reason());
    return outcome;
  }
  outcome.put_back = static_cast<int>(back.size());
  for (const std::string& name : back) files_.erase(kept_, name).ignore_failure();
  return outcome;
}

bool Store::forget(const std::set<std::string>& done, Outcome& outcome) {
  std::vector<ManifestEntry> remaining;
  for (const ManifestEntry& entry : entries_) {
    if (done.count(names_.key(entry.name)) == 0) remaining.push_back(entry);
  }
  std::vector<ManifestStamp> stamps;
  for (const ManifestStamp& stamp : stamps_) {
    if (done.count(names_.key(stamp.name)) == 0) stamps.push_back(stamp);
  }
  // Only with the files back on disk and their names gone from the list (or
  // the list about to go) may what stays of the kept files go: the kept
  // files of names that were back already, and those put back as copies.
  const auto erase_kept = [&](std::span<const ManifestEntry> before) {
    for (const ManifestEntry& entry : before) {
      if (entry.kind == ManifestEntry::Kind::kept && done.count(names_.key(entry.name)) != 0) {
        files_.erase(kept_, entry.name).ignore_failure();
      }
    }
  };
  if (remaining.empty()) {
    // Nothing is left to name: the list goes with the store, and no new list
    // needs room on the disk. The files put back must last first.
    if (const Status status = files_.flush(folder_); !status.ok()) {
      outcome.failures.emplace_back(shown_manifest(), status.reason());
      return false;
    }
    erase_kept(entries_);
    entries_.clear();
    stamps_.clear();
    index_stamps();
    known_.clear();
    return true;
  }
  const Replaced committed = commit(remaining, stamps);
  if (!committed.status.ok()) outcome.failures.emplace_back(shown_manifest(), committed.status.reason());
  if (!committed.renamed) return false;
  const std::vector<ManifestEntry> before = std::exchange(entries_, std::move(remaining));
  stamps_ = std::move(stamps);
  index_stamps();
  known_.clear();
  know(entries_);
  // A list that may not last yet keeps the kept files: the next restore
  // removes them once they are the same as the files put back.
  if (!committed.status.ok()) return false;
  erase_kept(before);
  return true;
}

}  // namespace korvale
