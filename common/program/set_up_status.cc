/*
 * Answers what is set up in the simulator folder from the store's plan, the end of the run log and
 * the folder lock. Log text is parsed into runs, and the row builders search these from the newest
 * back for the last one that may have changed the folder. print_status() ties this together: it
 * resolves the folder, asks the store for its plan, and goes on to the log and the lock when the
 * plan holds something. A FatalError on the way ends the report with exit_fatal.
 */
#include "program/set_up_status.h"

#include <algorithm>
#include <optional>
#include <string>

#include "addon/paths.h"
#include "addon/skins.h"
#include "base/fatal_error.h"
#include "program/exit_status.h"
#include "program/system.h"
#include "store/store.h"

namespace korvale {

namespace {

// The runs --status lists, the newest last.
constexpr std::size_t listed_runs = 5;
constexpr std::size_t row_width = 80;

bool starts_with(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

/// Whether a run may have changed the simulator folder: restore records its
/// Y before it changes anything, a set-up each line once it has run, so a
/// set-up that was killed or interrupted in its first line may have too;
/// one that stopped before it changed nothing.
bool may_have_changed(const LoggedRun& run) {
  if (run.changed) return true;
  if (run.program == "restore" || run.sets_up.empty()) return false;
  // An empty end, left by a run that was killed, does not start with "stopped" and so counts as a
  // possible change.
  return !starts_with(run.end, "stopped");
}

bool sets_up_something(const LoggedRun& run) { return !run.sets_up.empty() && may_have_changed(run); }

/// `first` and then `text`, broken after a ", " into rows of at most
/// row_width columns; the rows after the first begin with `indent`.
void add_wrapped(std::vector<std::string>& rows, const std::string& first, std::string_view text,
                 const std::string& indent) {
  // For example, " Set up now: " takes 13 columns, so a text of 102 characters does not fit and
  // has 67 columns of room. If the last ", " in that room is at 60, the row takes 61 characters
  // and is 74 wide; 62 are removed, and the other 40 fit after an indent of 13.
  std::string row = first;
  while (row.size() + text.size() > row_width) {
    const std::size_t room = row_width - row.size();
    const std::size_t cut = text.substr(0, room).rfind(", ");
    // Without a usable ", " in the room the rest goes out whole on one row; a cut at 0 is refused
    // because it would add nothing but a comma to the row.
    if (cut == std::string_view::npos || cut == 0) break;
    rows.push_back(row + std::string(text.substr(0, cut + 1)));
    text.remove_prefix(cut + 2);
    row = indent;
  }
  rows.push_back(row + std::string(text));
}

std::string how_it_ended(const LoggedRun& run) {
  if (run.end.empty()) return "did not finish";
  // An end that counts as finished is given as logged, so "finished, 2 lines failed" keeps its
  // failures.
  if (run_finished(run)) return run.end;
  return "did not finish: " + run.end;
}

std::string plural(int count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::vector<LoggedRun> runs_of(const LogTail& tail) {
  // The kind alone is not enough: a plain log can still fail while it is read. A caller that must
  // tell the reasons apart has to look at the LogTail itself, as print_status() does.
  if (tail.kind != LogKind::plain || !tail.status.ok()) return {};
  return parse_run_log(tail.text);
}

/// What --status can tell of a store whose list is damaged, and the way out.
void print_damage(const RestorePlan& plan, std::ostream& out) {
  out << " The list of the kept files is damaged: " << plan.damage << ".\n";
  out << " The store holds " << plural(plan.kept, "file", "files") << " of the simulator's own";
  if (!plan.untold.empty()) {
    out << "; the list still names " << plural(static_cast<int>(plan.untold.size()), "file", "files")
        << "\n of the folder as the add-on's";
  }
  out << ".\n";
  out << " Run restore: it puts back what the store holds, and can then set the damaged\n"
         " store aside, so that set-ups can run again.\n";
}

/// `running`: the last run has no end and a program holds the folder now.
void print_last_runs(const std::vector<LoggedRun>& runs, bool running, std::ostream& out) {
  if (runs.empty()) return;
  out << '\n' << "The last runs:\n";
  // The sizes are unsigned, so the subtraction is made only when it cannot wrap: seven runs start
  // at index 2, three runs at 0.
  const std::size_t first = runs.size() > listed_runs ? runs.size() - listed_runs : 0;
  for (std::size_t i = first; i < runs.size(); ++i) {
    const LoggedRun& run = runs[i];
    out << "  " << run.started << "  " << run.program << ", " << plural(run.lines, "line", "lines") << ", "
        << (running && i + 1 == runs.size() ? "still running" : how_it_ended(run)) << '\n';
  }
}

}  // namespace

std::optional<std::string> cut_short_row(const std::vector<LoggedRun>& runs) {
  // Runs that changed nothing are skipped, so a later set-up that stopped early does not hide a
  // restore cut short before it. A later run that did change the folder and finished does hide it.
  const auto last = std::find_if(runs.rbegin(), runs.rend(), may_have_changed);
  if (last == runs.rend() || run_finished(*last)) return std::nullopt;
  if (last->program == "restore") return " A restore was cut short: run restore again to finish.";
  return " A " + last->program + " was cut short: run " + last->program + " again, or restore.";
}

std::vector<std::string> set_up_rows(const std::vector<LoggedRun>& runs) {
  std::vector<std::string> rows;
  if (std::optional<std::string> cut = cut_short_row(runs)) rows.push_back(std::move(*cut));
  std::vector<std::string> set_up = what_is_set_up_rows(runs);
  rows.insert(rows.end(), set_up.begin(), set_up.end());
  return rows;
}

std::vector<std::string> what_is_set_up_rows(const std::vector<LoggedRun>& runs) {
  std::vector<std::string> rows;
  // A run that sets nothing up, such as a restore, is passed over here but not in cut_short_row(),
  // so the two can speak of different runs.
  const auto last = std::find_if(runs.rbegin(), runs.rend(), sets_up_something);
  if (last == runs.rend()) return rows;
  add_wrapped(rows, " Set up now: ", last->sets_up, "             ");
  if (run_finished(*last)) {
    rows.push_back(" by " + last->program + " on " + last->started + ", which finished");
  } else {
    // print_status() looks for this exact ending to rewrite it for a run still going on; change
    // both together.
    rows.push_back(" by " + last->program + " on " + last->started + ", which did not finish");
  }
  return rows;
}

std::vector<LoggedRun> logged_runs(LogFile& log, const std::string& simulator_folder) {
  return runs_of(run_log_tail(log, simulator_folder));
}

std::vector<std::string> add_on_folders(NameLookup& names, const Folders& folders) {
  std::vector<std::string> found;
  const auto add = [&](const std::string& folder) {
    if (std::optional<std::string> host = host_folder(names, folder)) found.push_back(std::move(*host));
  };
  add(folders.addon);
  // The names are joined without a separator, so folders.addon has to end in a backslash already.
  add(folders.addon + "Common\\");
  for (const SkinFolder& type : skin_folder_table) {
    // A gap in the numbers does not end the search: each number is looked up by itself.
    for (int set = 1; set <= max_set_count; ++set)
      add(folders.addon + std::string(type.folder) + "\\" + std::to_string(set) + "\\");
  }
  return found;
}

AddOnFolders add_on_folders_found(NameLookup& names, const Folders& folders) {
  // `folders` is copied but `names` is held by reference, so the lookup must outlive the returned
  // function.
  return [&names, folders] { return add_on_folders(names, folders); };
}

std::vector<std::string> add_on_without_store_rows(std::size_t count) {
  const std::string files = count == 1 ? "1 file of the add-on is" : std::to_string(count) + " files of the add-on are";
  return {" " + files + " in the folder, but no store of the simulator's",
          " own files. Restore can erase them; the simulator's own files they replaced",
          " cannot be brought back."};
}

int print_status(StatusSources sources, std::ostream& out, std::ostream& err) {
  try {
    const Folders folders = read_usable_folders(sources.files, {}, SaveFolder::unused);
    const std::optional<std::string> folder = host_folder(sources.names, folders.simulator);
    if (!folder) {
      throw FatalError("Path not found",
                       "The simulator folder in ListOR.fil does not exist: " + folders.simulator);
    }
    Store store(sources.names, sources.store, *folder);
    store.recognise_add_on(add_on_folders_found(sources.names, folders));
    const Store::Plan plan = store.plan();
    // Tested before the plain "nothing" answer, which would otherwise deny add-on files that are
    // there.
    if (!plan.holds_anything && !plan.add_on_without_store.empty()) {
      out << "In " << folders.simulator << ":\n";
      for (const std::string& row : add_on_without_store_rows(plan.add_on_without_store.size())) out << row << '\n';
      return exit_ok;
    }
    if (!plan.holds_anything) {
      out << "Nothing of the add-on is set up in " << folders.simulator << '\n';
      return exit_ok;
    }
    // The tail is kept, not just its runs, because its status and kind decide which rows are
    // printed below.
    const LogTail log = run_log_tail(sources.log, *folder);
    const std::vector<LoggedRun> runs = runs_of(log);
    out << "In " << folders.simulator << ":\n";
    // A program that holds the folder is running, or stopped (Ctrl-Z): the
    // run the log ends with is then not cut short, but not done either.
    const bool held = sources.locks != nullptr && !sources.locks->lock(*folder);
    // A refused lock alone does not make the last run the current one: if that run has an end, the
    // program holding the folder has not logged its own start yet.
    const bool running = held && !runs.empty() && runs.back().end.empty();
    // How the last run ended comes first: a folder half restored or half
    // set up is what the player needs to know before what was set up.
    if (running) {
      out << " A " << runs.back().program << " started " << runs.back().started
          << " is still running on this folder,\n or stopped (Ctrl-Z): let it end before anything else.\n";
    } else if (held) {
      out << " Another set-up or restore is running on this folder now.\n";
    } else if (std::optional<std::string> cut = cut_short_row(runs)) {
      out << *cut << '\n';
    }
    std::vector<std::string> rows = what_is_set_up_rows(runs);
    // With no sets-up text in the running run, the rows tell of an older set-up, whose ending must
    // stay. With one, the unended run is the newest match, so the rows are its own.
    if (running && runs.back().sets_up.size() > 0 && !rows.empty()) {
      const std::string_view unfinished = ", which did not finish";
      if (rows.back().ends_with(unfinished))
        rows.back().replace(rows.back().size() - unfinished.size(), unfinished.size(), ", which is still running");
    }
    // A failed read also leaves the rows empty, so it is tested first and its reason is given
    // instead of a claim about what the log says.
    if (!log.status.ok()) {
      out << " The run log could not be read: " << log.status.reason() << ".\n";
    } else if (rows.empty()) {
      out << " The run log does not say what is set up.\n";
    }
    for (const std::string& row : rows) out << row << '\n';
    if (log.kind == LogKind::not_plain) {
      out << " The run log is not a plain file: the next run sets it aside and begins anew.\n";
    }
    if (plan.damage.empty()) {
      out << " The store keeps " << plan.kept << " of the simulator's own files; the add-on brought "
          << plural(plan.erase, "file", "files") << ".\n";
    } else {
      print_damage(plan, out);
    }
    print_last_runs(runs, running, out);
    return exit_ok;
  } catch (const FatalError& error) {
    err << error.what() << '\n';
    if (!error.cause().empty()) err << error.cause() << '\n';
    return exit_fatal;
  }
}

}  // namespace korvale
