#include "store.h"

#include <algorithm>
#include <map>

#include "fatal_error.h"
#include "temporary_name.h"
#include "text.h"

namespace korvale {

namespace {

constexpr std::string_view new_manifest_name = "manifest.new";
constexpr const char* cannot_read_list = "The list of the kept files could not be read";

/// The list as the screen names it, from the simulator folder.
std::string shown_manifest() { return std::string(store_folder_name) + "\\" + std::string(manifest_name); }

[[noreturn]] void fail_to_keep(std::string_view name, const std::string& reason) {
  throw FatalError(cannot_keep, cp1252_from_utf8(name) + ": " + reason);
}

}  // namespace

Store::Store(NameLookup& names, StoreFiles& files, std::string folder)
    : names_(names),
      files_(files),
      folder_(std::move(folder)),
      store_(files_.joined(folder_, store_folder_name)),
      kept_(files_.joined(store_, kept_folder_name)) {}

Status Store::load() {
  if (loaded_) return Status::done();
  const TextFile list = files_.read_text(store_, manifest_name);
  if (!list.status.ok()) return list.status;
  if (list.exists) {
    ParsedManifest parsed = parse_manifest(list.text);
    if (parsed.damaged_line != 0) {
      return Status::failed("line " + std::to_string(parsed.damaged_line) +
                            " is neither a kept nor a brought name");
    }
    entries_ = std::move(parsed.entries);
    store_made_ = true;
  }
  know(entries_);
  loaded_ = true;
  return Status::done();
}

void Store::load_or_throw(const char* message) {
  if (const Status status = load(); !status.ok()) {
    throw FatalError(message, shown_manifest() + ": " + status.reason());
  }
}

void Store::know(std::span<const ManifestEntry> entries) {
  for (const ManifestEntry& entry : entries) known_.insert(names_.key(entry.name));
}

void Store::keep(std::span<const std::string> written, std::span<const std::string> erased) {
  load_or_throw(cannot_keep);
  const std::vector<ManifestEntry> fresh = unknown_entries(written, erased);
  if (fresh.empty()) return;
  make_store(fresh.front().name);
  const std::vector<std::string> copied = keep_originals(fresh);
  std::vector<ManifestEntry> entries = entries_;
  entries.insert(entries.end(), fresh.begin(), fresh.end());
  if (const Status status = commit(entries); !status.ok()) {
    undo_keep(copied);
    throw FatalError(cannot_keep, shown_manifest() + ": " + status.reason());
  }
  entries_ = std::move(entries);
  know(fresh);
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

void Store::make_store(const std::string& first_name) {
  if (store_made_) return;
  for (const std::string& folder : {store_, kept_}) {
    if (const Status status = files_.make_folder(folder); !status.ok()) {
      drop_store();
      fail_to_keep(first_name, status.reason());
    }
  }
  store_made_ = true;
}

std::vector<std::string> Store::keep_originals(std::span<const ManifestEntry> fresh) {
  std::vector<std::string> copied;
  for (const ManifestEntry& entry : fresh) {
    if (entry.kind != ManifestEntry::Kind::kept) continue;
    if (const Status status = files_.copy_into(folder_, entry.name, kept_); !status.ok()) {
      undo_keep(copied);
      fail_to_keep(entry.name, status.reason());
    }
    copied.push_back(entry.name);
  }
  return copied;
}

void Store::undo_keep(std::span<const std::string> copied) {
  // A failed keep leaves the store as it was: a store made for it goes again.
  // A copy that cannot be erased stays; the list does not name it.
  for (const std::string& name : copied) files_.erase(kept_, name).ignore_failure();
  if (entries_.empty()) drop_store();
}

Status Store::commit(std::span<const ManifestEntry> entries) {
  Status status = files_.write_text(store_, new_manifest_name, manifest_text(entries));
  // One flush for the kept files (or the files put back) and the new list.
  if (status.ok()) status = files_.flush(folder_);
  if (status.ok()) status = files_.replace(store_, new_manifest_name, manifest_name);
  // What cannot be erased of a new list is left to the next commit, which
  // writes it anew.
  if (!status.ok()) files_.erase(store_, new_manifest_name).ignore_failure();
  return status;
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

Store::Plan Store::plan() {
  load_or_throw(cannot_read_list);
  Plan plan;
  plan.holds_anything = !entries_.empty();
  const std::set<std::string> kept = kept_names();
  plan.put_back = static_cast<int>(kept.size());
  const std::multimap<std::string, std::string> present = present_files();
  for (const auto& [key, name] : present) {
    if (known_.count(key) != 0 && kept.count(name) == 0) ++plan.erase;
  }
  return plan;
}

void Store::remove_leftovers() {
  for (const std::string& name : names_.matching(folder_, "*.*")) {
    if (is_temporary_name(name)) files_.erase(folder_, name).ignore_failure();
  }
  for (const std::string& name : names_.matching(store_, "*.*")) {
    if (name != manifest_name) files_.erase(store_, name).ignore_failure();
  }
  const std::set<std::string> kept = kept_names();
  for (const std::string& name : names_.matching(kept_, "*.*")) {
    if (kept.count(name) == 0) files_.erase(kept_, name).ignore_failure();
  }
}

void Store::tidy() {
  if (!load().ok() || !entries_.empty()) return;
  remove_leftovers();
  drop_store();
}

void Store::drop_store() {
  files_.erase(store_, manifest_name).ignore_failure();
  files_.remove_folder(kept_).ignore_failure();
  files_.remove_folder(store_).ignore_failure();
  store_made_ = false;
}

Store::Outcome Store::restore() {
  Outcome outcome;
  load_or_throw(cannot_read_list);
  remove_leftovers();
  const std::vector<NameGroup> groups = name_groups();
  const std::multimap<std::string, std::string> present = present_files();
  std::set<std::string> done;
  for (const NameGroup& group : groups) {
    if (restore_group(group, present, outcome)) done.insert(group.key);
  }
  if (!done.empty() && !forget(done, outcome)) return outcome;
  if (entries_.empty()) drop_store();
  return outcome;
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

bool Store::restore_group(const NameGroup& group, const std::multimap<std::string, std::string>& present,
                          Outcome& outcome) {
  bool ok = true;
  for (const std::string& name : group.kept) {
    if (const Status status = files_.put_back(kept_, name, folder_); !status.ok()) {
      outcome.failures.emplace_back(cp1252_from_utf8(name), status.reason());
      ok = false;
    } else {
      ++outcome.put_back;
    }
  }
  for (auto [it, end] = present.equal_range(group.key); it != end; ++it) {
    if (std::find(group.kept.begin(), group.kept.end(), it->second) != group.kept.end()) continue;
    if (const Status status = files_.erase(folder_, it->second); !status.ok()) {
      outcome.failures.emplace_back(cp1252_from_utf8(it->second), status.reason());
      ok = false;
    } else {
      ++outcome.erased;
    }
  }
  return ok;
}

bool Store::forget(const std::set<std::string>& done, Outcome& outcome) {
  std::vector<ManifestEntry> remaining;
  for (const ManifestEntry& entry : entries_) {
    if (done.count(names_.key(entry.name)) == 0) remaining.push_back(entry);
  }
  if (const Status status = commit(remaining); !status.ok()) {
    outcome.failures.emplace_back(shown_manifest(), status.reason());
    return false;
  }
  // Only now, with the files back on disk and their names gone from the
  // list, may the kept files go.
  for (const ManifestEntry& entry : entries_) {
    if (entry.kind == ManifestEntry::Kind::kept && done.count(names_.key(entry.name)) != 0) {
      files_.erase(kept_, entry.name).ignore_failure();
    }
  }
  entries_ = std::move(remaining);
  known_.clear();
  know(entries_);
  return true;
}

}  // namespace korvale
