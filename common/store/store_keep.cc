#include "store/store_keep.h"

#include <algorithm>
#include <set>

#include "base/fatal_error.h"
#include "base/text.h"
#include "store/store_standing.h"

namespace korvale {

namespace {

[[noreturn]] void fail_to_keep(std::string_view name, const std::string& reason) {
  throw FatalError(cannot_keep, cp1252_from_utf8(name) + ": " + reason);
}

}  // namespace

void Keep::keep(std::span<const std::string> written, std::span<const std::string> erased,
                std::span<const FileCopy> copies) {
  if (!list_.damage().empty())
    throw FatalError(cannot_keep, shown_manifest() + ": " + list_.damage() + ".\n" + damaged_list_way_out);
  std::vector<ManifestEntry> fresh = unknown_entries(written, erased);
  KnownFiles known = sort_known(written, erased);
  std::vector<ManifestStamp> notes = new_notes(copies);
  for (ManifestStamp& note : take_add_on_files(known)) {
    // The line may copy that very version: one note of it.
    const std::string key = list_.names().key(note.name);
    if (std::none_of(notes.begin(), notes.end(), [&](const ManifestStamp& other) {
          return other.digest == note.digest && list_.names().key(other.name) == key;
        }))
      notes.push_back(std::move(note));
  }
  if (fresh.empty() && known.newer.empty() && known.unproven.empty() && notes.empty() && !list_.outdated())
    return;
  const bool made_store = make_store(first_listed_name(fresh, known, notes));
  set_aside_copies(known.unproven);
  const std::vector<std::string> copied = keep_originals(fresh, made_store);
  std::vector<ManifestEntry> entries = list_.entries();
  entries.insert(entries.end(), fresh.begin(), fresh.end());
  keep_newer(known.newer, entries, copied, made_store);
  std::vector<ManifestStamp> stamps = list_.stamps();
  stamps.insert(stamps.end(), notes.begin(), notes.end());
  // Once the list on disk names the new kept files, they stay.
  const Replaced committed = list_.commit(std::move(entries), std::move(stamps));
  if (!committed.status.ok()) {
    if (!committed.renamed) undo_keep(copied, made_store);
    throw FatalError(cannot_keep, shown_manifest() + ": " + committed.status.reason());
  }
  // Where the copies of the lines are written before they are renamed into
  // place; without it, they are written beside the files they replace.
  if (list_.files().entry_kind(list_.store(), temporary_copies_folder_name) == EntryKind::missing)
    list_.files().make_folder(list_.temporary_copies()).ignore_failure();
}

std::vector<ManifestStamp> Keep::take_add_on_files(KnownFiles& known) {
  std::vector<ManifestStamp> notes;
  const auto take = [&](const std::string& name) {
    if (!add_on_.holds(list_, digests_, name)) return false;
    const std::optional<FileStamp> stamp = list_.files().stamp(list_.folder(), name);
    const std::optional<Digest> digest = digests_.of(list_.folder(), name);
    if (stamp && digest && !list_.noted(list_.names().key(name), *digest)) notes.push_back({name, *stamp, digest});
    return true;
  };
  // A name met for the first time is kept as it stands, even when its bytes
  // are the add-on's: the add-on's default skins and common files may be
  // the simulator's own files as they came, and a restore would then erase
  // them. What an earlier set-up left in a folder whose store was deleted is
  // told by --status and restore before the next set-up.
  std::erase_if(known.newer, take);
  return notes;
}

std::string Keep::first_listed_name(std::span<const ManifestEntry> fresh, const KnownFiles& known,
                                    std::span<const ManifestStamp> notes) const {
  std::vector<std::string> names(known.newer);
  for (const ManifestEntry& entry : fresh) names.push_back(entry.name);
  for (const ManifestStamp& note : notes) names.push_back(note.name);
  names.insert(names.end(), known.unproven.begin(), known.unproven.end());
  for (const std::string& name : names) {
    if (manifest_name_fault(name)) fail_to_keep(name, "the list of the kept files cannot hold this name");
  }
  return names.empty() ? std::string(manifest_name) : names.front();
}

Keep::KnownFiles Keep::sort_known(std::span<const std::string> written, std::span<const std::string> erased) {
  NameLookup& names = list_.names();
  std::vector<std::string> present;
  for (const std::string& name : erased) {
    if (list_.knows(names.key(name))) present.push_back(name);
  }
  std::vector<std::string> known_written;
  for (const std::string& name : written) {
    if (list_.knows(names.key(name))) known_written.push_back(name);
  }
  if (!known_written.empty()) {
    for (const std::vector<std::string>& found : names.files_named(list_.folder(), known_written)) {
      present.insert(present.end(), found.begin(), found.end());
    }
  }
  KnownFiles known;
  std::set<std::string> seen;
  for (const std::string& name : present) {
    if (!seen.insert(name).second) continue;
    const Standing standing = standing_of(list_, digests_, name);
    if (standing == Standing::other) known.newer.push_back(name);
    if (standing == Standing::unproven) known.unproven.push_back(name);
  }
  return known;
}

std::vector<ManifestStamp> Keep::new_notes(std::span<const FileCopy> copies) {
  NameLookup& names = list_.names();
  std::vector<ManifestStamp> notes;
  for (const FileCopy& copy : copies) {
    // What a COPY reads, through a link in the add-on's folder too.
    const std::optional<Digest> digest = digests_.of(copy.folder, copy.name, Links::followed);
    const std::optional<FileIdentity> source =
        list_.files().identity(copy.folder, copy.name, Links::followed);
    const std::string key = names.key(copy.landing);
    if (!digest || !source || list_.noted(key, *digest)) continue;
    const bool noted_now = std::any_of(notes.begin(), notes.end(), [&](const ManifestStamp& note) {
      return note.digest == digest && names.key(note.name) == key;
    });
    if (!noted_now) notes.push_back({copy.landing, FileStamp{source->size, source->mtime}, digest});
  }
  return notes;
}

std::vector<ManifestEntry> Keep::unknown_entries(std::span<const std::string> written,
                                                 std::span<const std::string> erased) {
  NameLookup& names = list_.names();
  std::vector<ManifestEntry> fresh;
  std::set<std::string> fresh_kept;
  const auto keep_file = [&](const std::string& name) {
    if (!list_.knows(names.key(name)) && fresh_kept.insert(name).second)
      fresh.push_back({ManifestEntry::Kind::kept, name});
  };
  for (const std::string& name : erased) keep_file(name);

  // Only the written names the store does not know are looked up.
  std::vector<std::string> unknown;
  std::set<std::string> unknown_keys;
  for (const std::string& name : written) {
    const std::string key = names.key(name);
    if (!list_.knows(key) && unknown_keys.insert(key).second) unknown.push_back(name);
  }
  if (unknown.empty()) return fresh;
  const std::vector<std::vector<std::string>> present = names.files_named(list_.folder(), unknown);
  std::set<std::string> fresh_keys;
  for (const ManifestEntry& entry : fresh) fresh_keys.insert(names.key(entry.name));
  for (std::size_t i = 0; i < unknown.size(); ++i) {
    for (const std::string& name : present[i]) keep_file(name);
    if (present[i].empty() && fresh_keys.insert(names.key(unknown[i])).second) {
      fresh.push_back({ManifestEntry::Kind::brought, unknown[i]});
    }
  }
  return fresh;
}

bool Keep::make_store(const std::string& first_name) {
  if (list_.on_disk()) return false;
  for (const std::string& folder : {list_.store(), list_.kept()}) {
    if (const Status status = list_.files().make_folder(folder); !status.ok()) {
      undo_keep({}, true);
      fail_to_keep(first_name, status.reason());
    }
  }
  return true;
}

std::vector<std::string> Keep::keep_originals(std::span<ManifestEntry> fresh, bool made_store) {
  std::vector<std::string> copied;
  for (ManifestEntry& entry : fresh) {
    if (entry.kind != ManifestEntry::Kind::kept) continue;
    entry.digest = digests_.of(list_.folder(), entry.name);
    if (const Status status = list_.files().copy_into(list_.folder(), entry.name, list_.kept());
        !status.ok()) {
      undo_keep(copied, made_store);
      fail_to_keep(entry.name, status.reason());
    }
    copied.push_back(entry.name);
  }
  return copied;
}

void Keep::keep_newer(std::span<const std::string> newer, std::vector<ManifestEntry>& entries,
                      std::span<const std::string> copied, bool made_store) {
  // A newer version takes the place of the kept one; the list names it
  // either way, so a failed keep does not undo it.
  for (const std::string& name : newer) {
    const std::optional<Digest> digest = digests_.of(list_.folder(), name);
    if (const Status status = list_.files().copy_into(list_.folder(), name, list_.kept()); !status.ok()) {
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
}

void Keep::set_aside_copies(std::span<const std::string> unproven) {
  StoreFiles& files = list_.files();
  for (const std::string& name : unproven) {
    // The first of "Korvale set aside", its folders "2", "3", ... that holds
    // no other file of that name.
    std::string folder = list_.aside();
    for (int number = 2;; ++number) {
      if (const Status status = files.make_folder(folder); !status.ok()) fail_to_keep(name, status.reason());
      const EntryKind there = files.entry_kind(folder, name);
      if (there == EntryKind::missing) break;
      if (there == EntryKind::file && digests_.of(folder, name) == digests_.of(list_.folder(), name)) break;
      folder = files.joined(list_.aside(), std::to_string(number));
    }
    if (const Status status = files.copy_into(list_.folder(), name, folder); !status.ok())
      fail_to_keep(name, status.reason());
  }
}

void Keep::undo_keep(std::span<const std::string> copied, bool made_store) {
  // Only what this keep made goes: its copies, which no list names, and the
  // store's folders if it made them (removed only when empty). A copy that
  // cannot be erased stays; the list does not name it.
  for (const std::string& name : copied) list_.files().erase(list_.kept(), name).ignore_failure();
  if (made_store) {
    list_.files().remove_folder(list_.kept()).ignore_failure();
    list_.files().remove_folder(list_.store()).ignore_failure();
  }
}

}  // namespace korvale
