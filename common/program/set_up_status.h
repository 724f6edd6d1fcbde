#pragma once

// What is set up now, as --status tells it and restore's question shows it:
// read from the path block, the store's list and the run log, changing
// nothing, taking no lock and asking nothing.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "addon/paths.h"
#include "files/byte_read.h"
#include "files/store_files.h"
#include "names/name_lookup.h"
#include "runs/folder_lock.h"
#include "runs/log_file.h"
#include "store/run_log.h"
#include "store/store_standing.h"

namespace korvale {

/// What --status reads, and nothing that writes.
struct StatusSources {
  ByteReader& files;
  NameLookup& names;
  StoreFiles& store;
  LogFile& log;
  /// Tells whether a program holds the simulator folder now: the run the
  /// log ends with is then still running (or stopped), not cut short.
  FolderLocks* locks = nullptr;
};

/// The row that says the last run that changed the simulator folder did not
/// finish ("A restore was cut short: ..."), when it did not.
std::optional<std::string> cut_short_row(const std::vector<LoggedRun>& runs);

/// The rows (each begun by a blank, of at most 80 columns) on what the last
/// set-up in the log set up, by which program and when, and whether it
/// finished; none when the log names no set-up. A set-up that stopped before
/// its first line changed nothing, and sets nothing up.
std::vector<std::string> what_is_set_up_rows(const std::vector<LoggedRun>& runs);

/// cut_short_row(), then what_is_set_up_rows(): what restore's question
/// shows.
std::vector<std::string> set_up_rows(const std::vector<LoggedRun>& runs);

/// The runs of the log of a simulator folder (as NameLookup gives it); none
/// when it cannot be read or is no plain file. Only its end is read.
std::vector<LoggedRun> logged_runs(LogFile& log, const std::string& simulator_folder);

/// The add-on's folders (as NameLookup gives them) that its lines copy
/// from: the add-on folder, its Common folder and every skin set folder that
/// is there.
std::vector<std::string> add_on_folders(NameLookup& names, const Folders& folders);
/// The same, looked for only when first needed.
AddOnFolders add_on_folders_found(NameLookup& names, const Folders& folders);

/// The rows that tell the add-on's files in a folder without a store.
std::vector<std::string> add_on_without_store_rows(std::size_t count);

/// Prints what is set up in the simulator folder of the path block on `out`:
/// a run cut short first, the set-up rows, the counts of the store's list
/// (of a damaged list, what it can still tell, and the way out) and the last
/// runs of the log; or, without a store, how many files of the add-on are
/// there, or that nothing is set up. A path block that cannot be read, or a
/// store that is refused, is told on `err`, with status 2.
int print_status(StatusSources sources, std::ostream& out, std::ostream& err);

}  // namespace korvale
