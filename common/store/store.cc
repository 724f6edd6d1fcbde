/*
 * Ties the parts of the store together behind one object: it holds the list of kept files and the
 * digests, and passes the work on to Keep, Restore, Leftovers and plan_restore. Calls that depend
 * on the list load it first, and keep, plan and restore throw when that fails. Digests gathered on
 * the way are saved by finish, so it belongs after the other calls.
 */
#include "store/store.h"

#include "store/run_log.h"
#include "base/text.h"
#include "store/store_keep.h"
#include "store/store_leftovers.h"
#include "store/store_standing.h"

namespace korvale {

Store::Store(NameLookup& names, StoreFiles& files, std::string folder)
    : list_(names, files, std::move(folder)), digests_(files, list_.store()) {}

void Store::keep(std::span<const std::string> written, std::span<const std::string> erased,
                 std::span<const FileCopy> copies) {
  list_.load_or_throw(digests_, cannot_keep);
  Keep(list_, digests_, add_on_).keep(written, erased, copies);
}

Status Store::set_aside_damaged(std::string& name) {
  list_.load_or_throw(digests_, cannot_use_store);
  if (list_.damage().empty()) return Status::failed("the list of the kept files is not damaged");
  return list_.set_aside_damaged(name);
}

void Store::clear_leftovers() {
  // The list is not read for it: a store of the programs' own is a folder
  // (no link) with their list or their run log in it.
  StoreFiles& files = list_.files();
  if (files.entry_kind(list_.folder(), store_folder_name) != EntryKind::folder) return;
  if (files.entry_kind(list_.store(), manifest_name) != EntryKind::file &&
      files.entry_kind(list_.store(), run_log_name) != EntryKind::file)
    return;
  Leftovers(list_, digests_).remove_temporary();
}

void Store::wrote(std::span<const FileCopy> copies) {
  for (const FileCopy& copy : copies) {
    // A copy whose digest cannot be had is passed over, and nothing is noted for its landing name.
    if (const std::optional<Digest> digest = digests_.of(copy.folder, copy.name, Links::followed))
      digests_.wrote(list_.folder(), copy.landing, *digest);
  }
}

void Store::finish() {
  // Nothing is saved unless the list was loaded, is on disk and is undamaged, so finish can also
  // follow a run that never used the store.
  if (list_.loaded() && list_.on_disk() && list_.damage().empty()) digests_.save();
}

void Store::recognise_add_on(AddOnFolders add_on_folders) {
  add_on_ = AddOnFiles(list_.names(), std::move(add_on_folders));
}

void Store::recognise_add_on(std::vector<std::string> add_on_folders) {
  recognise_add_on([folders = std::move(add_on_folders)] { return folders; });
}

Store::Plan Store::plan() {
  list_.load_or_throw(digests_, cannot_use_store);
  Plan plan = plan_restore(list_, digests_);
  // Add-on files are looked for only when the store holds nothing to restore.
  if (!plan.holds_anything) plan.add_on_without_store = add_on_.in_folder(list_, digests_);
  return plan;
}

Store::Outcome Store::erase_add_on_files(std::span<const std::string> names) {
  Outcome outcome;
  for (const std::string& name : names) {
    // A failure is noted and the other names are still tried.
    if (const Status status = list_.files().erase(list_.folder(), name); !status.ok()) {
      outcome.failures.emplace_back(cp1252_from_utf8(name), status.reason());
    } else {
      ++outcome.erased;
    }
  }
  // One flush after the loop covers all the erasures in the folder.
  if (outcome.erased > 0) list_.files().flush(list_.folder()).ignore_failure();
  return outcome;
}

Status Store::usable() { return list_.usable(); }

Store::Outcome Store::restore() {
  list_.load_or_throw(digests_, cannot_use_store);
  return Restore(list_, digests_).restore();
}

void Store::tidy() {
  // Unlike restore, this does not throw: if the list cannot be loaded, the leftovers stay as they
  // are.
  if (list_.load(digests_).ok()) Leftovers(list_, digests_).tidy();
}

}  // namespace korvale
