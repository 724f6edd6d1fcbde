#include "store/store_restore.h"

#include "base/test_pause.h"
#include "base/text.h"
#include "store/store_leftovers.h"
#include "store/store_restore_plan.h"

namespace korvale {

RestoreOutcome Restore::restore() {
  if (!list_.damage().empty()) return restore_held();
  RestoreOutcome outcome;
  Leftovers(list_, digests_).remove();
  const std::vector<NameGroup> groups = name_groups(list_);
  const SortedForRestore sorted = sort_for_restore(list_, digests_, groups, present_files(list_));
  Failed failed;
  // Every other spelling goes before any file comes back: on a folder that
  // ignores letter case an erase after the put back would take the file
  // just put back.
  set_aside(sorted.set_aside, outcome, failed);
  erase(sorted.erase, outcome, failed);
  put_back(sorted.put_back, outcome, failed);
  std::set<std::string> done;
  for (const NameGroup& group : groups) {
    if (failed.count(group.key) == 0) done.insert(group.key);
  }
  if (!done.empty() && !forget(done, outcome)) return outcome;
  if (list_.entries().empty()) {
    list_.drop();
  } else {
    digests_.save();
  }
  return outcome;
}

void Restore::note_failure(const std::string& name, const Status& status, RestoreOutcome& outcome,
                           Failed& failed) {
  outcome.failures.emplace_back(cp1252_from_utf8(name), status.reason());
  failed.insert(list_.names().key(name));
}

void Restore::set_aside(std::span<const std::string> names, RestoreOutcome& outcome, Failed& failed) {
  for (const std::string& name : names) {
    if (const Status status = move_aside(name); !status.ok()) {
      note_failure(name, status, outcome, failed);
    } else {
      outcome.set_aside.push_back(cp1252_from_utf8(name));
    }
  }
}

void Restore::erase(std::span<const std::string> names, RestoreOutcome& outcome, Failed& failed) {
  for (const std::string& name : names) {
    if (const Status status = list_.files().erase(list_.folder(), name); !status.ok()) {
      note_failure(name, status, outcome, failed);
    } else {
      ++outcome.erased;
    }
  }
}

void Restore::put_back(std::span<const std::string> names, RestoreOutcome& outcome, Failed& failed) {
  for (const std::string& name : names) {
    if (failed.count(list_.names().key(name)) != 0) continue;
    if (const Status status = list_.files().put_back(list_.kept(), name, list_.folder()); !status.ok()) {
      note_failure(name, status, outcome, failed);
    } else if (++outcome.put_back == 1) {
      pause_for_test("restoring");
    }
  }
}

Status Restore::move_aside(const std::string& name) {
  StoreFiles& files = list_.files();
  std::string folder = list_.aside();
  for (int number = 2;; ++number) {
    if (Status status = files.make_folder(folder); !status.ok()) return status;
    if (files.entry_kind(folder, name) == EntryKind::missing) break;
    folder = files.joined(list_.aside(), std::to_string(number));
  }
  return files.move(list_.folder(), name, folder, name);
}

RestoreOutcome Restore::restore_held() {
  // Without a list nothing shows what the add-on brought: only the kept
  // files go back, and what stays of one (one put back as a copy) goes once
  // the file is back on disk.
  StoreFiles& files = list_.files();
  RestoreOutcome outcome;
  std::vector<std::string> back;
  for (const std::string& name : list_.held_files()) {
    if (const Status status = files.put_back(list_.kept(), name, list_.folder()); !status.ok()) {
      outcome.failures.emplace_back(cp1252_from_utf8(name), status.reason());
    } else {
      back.push_back(name);
    }
  }
  if (back.empty()) return outcome;
  if (const Status status = files.flush(list_.folder()); !status.ok()) {
    outcome.failures.emplace_back(cp1252_from_utf8(back.front()), status.reason());
    return outcome;
  }
  outcome.put_back = static_cast<int>(back.size());
  for (const std::string& name : back) files.erase(list_.kept(), name).ignore_failure();
  return outcome;
}

bool Restore::forget(const std::set<std::string>& done, RestoreOutcome& outcome) {
  const auto is_done = [&](const std::string& name) { return done.count(list_.names().key(name)) != 0; };
  std::vector<ManifestEntry> remaining;
  std::vector<std::string> dropped_kept;
  for (const ManifestEntry& entry : list_.entries()) {
    if (!is_done(entry.name)) {
      remaining.push_back(entry);
    } else if (entry.kind == ManifestEntry::Kind::kept) {
      dropped_kept.push_back(entry.name);
    }
  }
  std::vector<ManifestStamp> stamps;
  for (const ManifestStamp& stamp : list_.stamps()) {
    if (!is_done(stamp.name)) stamps.push_back(stamp);
  }
  if (remaining.empty()) {
    // Nothing is left to name: the list goes with the store, and no new list
    // needs room on the disk. The files put back must last first.
    if (const Status status = list_.files().flush(list_.folder()); !status.ok()) {
      outcome.failures.emplace_back(shown_manifest(), status.reason());
      return false;
    }
    list_.clear();
  } else {
    if (const Replaced committed = list_.commit(std::move(remaining), std::move(stamps));
        !committed.status.ok()) {
      // A list that may not last yet keeps the kept files: the next restore
      // removes them once they are the same as the files put back.
      outcome.failures.emplace_back(shown_manifest(), committed.status.reason());
      return false;
    }
  }
  // Only with the files back on disk and their names gone from the list (or
  // the list about to go) may what stays of the kept files go: the kept
  // files of names that were back already, and those put back as copies.
  for (const std::string& name : dropped_kept) list_.files().erase(list_.kept(), name).ignore_failure();
  return true;
}

}  // namespace korvale
