#include "program/program.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/temporary_name.h"
#include "base/text.h"
#include "console/console_window.h"
#include "console/terminal.h"
#include "program/fatal.h"
#include "program/folder_check.h"
#include "program/set_up_status.h"
#include "program/usage.h"
#include "store/keep.h"
#include "store/store.h"

namespace korvale {

int run_program(const RunFlow& run, RunOptions options) {
  // Before the interpreter puts other programs on the console.
  const bool window_closes = console_window_closes_at_exit();
  // The terminal goes last, so that it gets its own mode back after all else.
  const std::unique_ptr<Terminal> terminal = make_system_terminal();
  Screen* screen = nullptr;
  const std::unique_ptr<PlatformBackends> platform =
      make_platform_backends([&screen](std::string_view message) {
        if (screen) screen->print_line(message);
      });
  Composition composition(platform->backends(), *terminal, options);
  System& system = composition.system();
  screen = &system.screen;
  const int status = run_in_window(system.screen, window_closes, [&] { return run_recorded(system, run); });
  system.screen.flush();
  return status;
}

int program_main(const ProgramUsage& usage, const RunFlow& run, int argc, const char* const* argv) {
  const Arguments arguments = read_arguments(usage, argc, argv);
  switch (arguments.asked) {
    case Arguments::Asked::answered:
      return arguments.status;
    case Arguments::Asked::status: {
      // No terminal: the console is left alone.
      const std::unique_ptr<PlatformBackends> platform = make_platform_backends([](std::string_view) {});
      const Backends backends = platform->backends();
      return print_status({backends.files, backends.names, backends.store, backends.log, &backends.locks},
                          std::cout, std::cerr);
    }
    case Arguments::Asked::run:
      break;
  }
  return run_program(run, arguments.options);
}

Started start_run(System& system, const Start& start) {
  system.screen.clear();
  Started started;
  started.folders = read_usable_folders(
      system.files, start.builds_lines ? system.interpreter.unsafe_characters() : std::string_view(),
      start.save_folder);
  started.host = host_folder(system.folder.names, started.folders.simulator);
  if (start.needs_simulator)
    check_simulator_program(system.folder.names, started.host, started.folders.simulator);
  lock_simulator_folder(system, started.folders.simulator, started.host);
  // Before the questions, as the first line would find it: an interpreter
  // that cannot start would stop the run at its first line.
  if (start.builds_lines) system.interpreter.check_start();
  // The listing's place before the questions, so that no one answers in vain.
  if (system.dry_run != nullptr && !system.listing.empty()) {
    started.listing = listing_place(system.folder.names, system.listing, started.folders);
  }
  if (start.before_questions) start.before_questions(started);
  return started;
}

void open_run_log(System& system, const std::string& host, std::string_view program) {
  // A dry run changes nothing, so it sets nothing up that the log could tell.
  if (system.dry_run != nullptr) return;
  // A store that is refused (a link to a folder elsewhere, a folder of the
  // player's) gets no log: nothing is written outside the simulator folder.
  Store store(system.folder.names, system.folder.store, host);
  if (!store.usable().ok()) return;
  system.log.open(host, program, program_version());
}

CommandRunner begin_changes(System& system, const Started& started, const Changes& changes) {
  if (started.host && system.dry_run == nullptr) {
    // The lock is held: what a killed run left, no other run is making now.
    Store(system.folder.names, system.folder.store, *started.host).clear_leftovers();
  }
  // What the add-on left in a folder whose store is gone is no original.
  if (auto* keep = dynamic_cast<KeepingInterpreter*>(&system.interpreter))
    keep->recognise_add_on(add_on_folders_found(system.folder.names, started.folders));
  if (started.host && !system.log.opened()) open_run_log(system, *started.host, changes.program);
  if (changes.sets_up) system.log.sets_up(changes.sets_up());
  if (changes.before_lines) changes.before_lines();
  CommandRunner runner(system.interpreter, [&screen = system.screen] { screen.flush(); });
  system.log.watch(runner);
  system.log.changing(changes.interrupted);
  return runner;
}

void check_simulator_writable(System& system, const Started& started) {
  if (system.dry_run == nullptr) check_folder_writable(system.folder, started.host);
}

int close_run(System& system, const Closing& closing) {
  if (system.dry_run == nullptr) return closing.real(system.screen);
  closing.dry_heading(system.screen);
  return finish_dry_run(system.screen, system.folder.store, *system.dry_run, 1, closing);
}

int run_recorded(System& system, const RunFlow& run) {
  RunLog& log = system.log;
  int status = exit_ok;
  try {
    status = run(system);
    system.interpreter.finish();
  } catch (const FatalError& error) {
    std::string how = std::string("stopped on a fatal error: ") + error.what();
    if (!error.cause().empty()) how += ": " + error.cause();
    log.end(how);
    throw;
  } catch (const InputEnded&) {
    log.end("stopped: its input ended");
    throw;
  }
  const int failed = log.lines_failed();
  if (failed == 0) {
    log.end("finished");
  } else {
    log.end("finished, " + std::to_string(failed) + (failed == 1 ? " line failed" : " lines failed"));
  }
  return status;
}

int run_in_window(Screen& screen, bool window_closes_at_exit, const std::function<int()>& body) {
  bool fatal_error = false;
  const int status = run_guarded(screen, [&] {
    try {
      return body();
    } catch (const FatalError&) {
      fatal_error = true;
      throw;
    }
  });
  if (window_closes_at_exit && !fatal_error) {
    screen.set_colour(Colour::light_grey);
    if (screen.column() != 0) screen.print_line();
    // The row is ended only after the key, so it does not scroll the
    // screen up while it is read.
    screen.print(" Hit any key to close this window");
    screen.flush();
    drop_typed_keys();
    screen.wait_any_key();
    screen.print_line();
  }
  return status;
}

namespace {

/// The rows a failed line takes on the screen: the line, then its reason's.
std::vector<std::string> rows_of(const FailedLine& failure) {
  std::vector<std::string> rows{"  " + failure.command.line()};
  std::string_view reason = failure.reason;
  while (!reason.empty()) {
    const std::size_t end = reason.find('\n');
    rows.push_back("      " + std::string(reason.substr(0, end)));
    reason = end == std::string_view::npos ? std::string_view() : reason.substr(end + 1);
  }
  return rows;
}

/// The failed lines of one verb under their warning, each with the rows of
/// its reason below it, as long as `rows_left` holds them (a line whole or
/// not at all); counts the lines that had no room in `left_out`.
void warn(Screen& screen, std::string_view warning, const std::vector<FailedLine>& failures,
          Command::Verb verb, int& rows_left, std::size_t& left_out) {
  bool warned = false;
  for (const FailedLine& failure : failures) {
    if (failure.command.verb != verb) continue;
    const std::vector<std::string> rows = rows_of(failure);
    const int needed = static_cast<int>(rows.size()) + (warned ? 0 : 1);
    if (left_out > 0 || needed > rows_left) {
      ++left_out;
      continue;
    }
    if (!warned) {
      screen.set_colour(Colour::red);
      screen.print_line(warning);
      warned = true;
    }
    for (const std::string& row : rows) screen.print_line(row);
    rows_left -= needed;
  }
  if (warned) screen.set_colour(Colour::light_grey);
}

/// The rows the failed lines take in all, warnings included.
int failure_rows_needed(const std::vector<FailedLine>& failures) {
  int rows = 0;
  bool copies = false;
  bool erases = false;
  for (const FailedLine& failure : failures) {
    rows += static_cast<int>(rows_of(failure).size());
    (failure.command.verb == Command::Verb::copy ? copies : erases) = true;
  }
  return rows + (copies ? 1 : 0) + (erases ? 1 : 0);
}

}  // namespace

bool any_failed(const CommandRunner& runner) { return !runner.failures().empty(); }

int finish(Screen& screen, const CommandRunner& runner, int blank_lines_before, std::string_view program,
           int failure_rows) {
  const std::vector<FailedLine>& failures = runner.failures();
  // When not all fit, the last row says how many more the log holds.
  int rows_left = failure_rows_needed(failures) <= failure_rows ? failure_rows : failure_rows - 1;
  std::size_t left_out = 0;
  warn(screen, " Warning : these commands failed, so some files were not installed :", failures,
       Command::Verb::copy, rows_left, left_out);
  warn(screen, " Warning : these commands failed, so some old files are still there :", failures,
       Command::Verb::erase, rows_left, left_out);
  if (left_out > 0) {
    screen.set_colour(Colour::red);
    screen.print_line("  ... and " + std::to_string(left_out) +
                      (left_out == 1 ? " more line" : " more lines") +
                      ": runs.log in Korvale originals tells every line.");
    screen.set_colour(Colour::light_grey);
  }
  if (any_failed(runner)) {
    screen.print_line(" Check that the add-on folder holds all its files, then run " + std::string(program) +
                      " again.");
  }
  screen.sign_off(blank_lines_before);
  return any_failed(runner) ? exit_commands_failed : exit_ok;
}

namespace {

/// Rows that start with `what` and go on with the names, broken into
/// further rows, indented `indent` deep, where the screen would break them.
void add_names(std::vector<std::string>& rows, std::string_view what, const std::vector<std::string>& names,
               std::size_t indent = 10) {
  if (names.empty()) return;
  constexpr std::size_t last_column = 79;
  const std::string margin(indent, ' ');
  std::string row = std::string(what);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string name = cp1252_from_utf8(names[i]) + (i + 1 < names.size() ? "," : "");
    if (row.size() + 1 + name.size() > last_column && row.size() > margin.size()) {
      rows.push_back(row);
      row = margin + name;
    } else {
      row += (row.empty() || row.back() == ' ' ? "" : " ") + name;
    }
  }
  rows.push_back(row);
}

std::string files(std::size_t count) { return std::to_string(count) + (count == 1 ? " file" : " files"); }

/// The totals of a dry run, on one row.
std::string totals_row(const DryRunInterpreter& dry_run) {
  std::size_t added = 0;
  std::size_t overwritten = 0;
  std::size_t erased = 0;
  std::size_t failing = 0;
  for (const DryRunLine& line : dry_run.lines()) {
    added += line.added.size();
    overwritten += line.overwritten.size();
    erased += line.erased.size();
    failing += line.refusal.empty() ? 0 : 1;
  }
  std::string totals = " In all: " + files(added) + " added, " + std::to_string(overwritten) +
                       " overwritten, " + std::to_string(erased) + " erased";
  if (failing > 0)
    totals += "; " + std::to_string(failing) + (failing == 1 ? " line" : " lines") + " would fail";
  return totals + ".";
}

/// One text for the names that differ only in ASCII letter case, as the
/// folders of the simulator take them.
std::string folded(std::string_view name) {
  std::string key(name);
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

/// The files now in the folders that the lines would erase and no later
/// line copies anew, in the order the lines erase them: what the player
/// would miss after a real run (the store keeps them for restore).
std::vector<std::string> erased_for_good(const DryRunInterpreter& dry_run) {
  std::set<std::string> brought;  // by the lines so far
  std::vector<std::string> erased;
  std::set<std::string> erased_keys;
  for (const DryRunLine& line : dry_run.lines()) {
    for (const std::string& name : line.erased) {
      const std::string key = folded(name);
      if (brought.erase(key) == 0 && erased_keys.insert(key).second) erased.push_back(name);
    }
    for (const std::vector<std::string>* written : {&line.added, &line.overwritten}) {
      for (const std::string& name : *written) {
        const std::string key = folded(name);
        brought.insert(key);
        if (erased_keys.erase(key) > 0)
          std::erase_if(erased, [&](const std::string& e) { return folded(e) == key; });
      }
    }
  }
  return erased;
}

/// At most `most` rows of `rows`; when there are more, the last of them
/// counts the names the others hold.
void print_at_most(Screen& screen, std::vector<std::string> rows, std::size_t most, std::size_t names) {
  if (rows.size() > most) {
    rows.resize(most - 1);
    std::size_t shown = 0;
    for (const std::string& row : rows)
      shown += static_cast<std::size_t>(std::count(row.begin(), row.end(), ',')) + 1;
    rows.push_back("   and " + std::to_string(names - shown) + " more");
  }
  for (const std::string& row : rows) screen.print_line(row);
}

/// Writes the listing into its place; the reason when it cannot.
Status write_listing(StoreFiles& store, const ListingPlace& place, const DryRunInterpreter& dry_run) {
  std::string text;
  for (const std::string& row : dry_run_listing(dry_run)) text += row + "\n";
  // Written whole under a name of its own, then put in the place of any
  // file of the listing's name.
  const std::string written = temporary_name(0, 1);
  if (Status status = store.write_text(place.folder, written, text); !status.ok()) return status;
  const Replaced replaced = store.replace(place.folder, written, place.name);
  if (!replaced.renamed) (void)store.erase(place.folder, written);
  return replaced.status;
}

}  // namespace

std::vector<std::string> dry_run_listing(const DryRunInterpreter& dry_run) {
  std::vector<std::string> rows;
  for (const DryRunLine& line : dry_run.lines()) {
    rows.push_back("  " + line.line);
    if (!line.refusal.empty()) {
      rows.push_back("      would fail: " + line.refusal);
      continue;
    }
    if (line.added.empty() && line.overwritten.empty() && line.erased.empty())
      rows.emplace_back("      changes nothing");
    add_names(rows, "      adds", line.added);
    add_names(rows, "      overwrites", line.overwritten);
    add_names(rows, "      erases", line.erased);
  }
  rows.emplace_back();
  rows.push_back(totals_row(dry_run));
  return rows;
}

int finish_dry_run(Screen& screen, StoreFiles& files, const DryRunInterpreter& dry_run,
                   int blank_lines_before, const Closing& closing) {
  const std::string program(closing.program);
  screen.print_line(totals_row(dry_run));
  screen.blank_lines(1);
  const std::vector<std::string> erased = erased_for_good(dry_run);
  if (erased.empty()) {
    screen.print_line(" It would erase no file now in the EAW folder but those it copies anew.");
  } else {
    screen.print_line(" Files now in the EAW folder that it would erase (the store keeps them):");
    std::vector<std::string> rows;
    add_names(rows, "   ", erased, 3);
    print_at_most(screen, rows, 3, erased.size());
  }
  screen.blank_lines(1);
  if (closing.drawn_at_random)
    screen.print_line(" The skin sets were drawn at random: the real run draws them again.");
  if (!closing.listing) {
    screen.print_line(" Every line and what it would change: " + program + " --dry-run=FILE, with FILE");
    screen.print_line(" outside the EAW, save and add-on folders.");
  } else if (const Status written = write_listing(files, *closing.listing, dry_run); written.ok()) {
    screen.print_line(" Every line and what it would change is in " +
                      files.joined(closing.listing->folder, closing.listing->name) + ".");
  } else {
    screen.set_colour(Colour::red);
    screen.print_line(" The listing could not be written: " + written.reason() + ".");
    screen.set_colour(Colour::light_grey);
  }
  screen.print_line(" This was a dry run: nothing was changed or kept.");
  screen.print_line(" Run " + program + " without --dry-run to make these changes.");
  screen.sign_off(blank_lines_before);
  return exit_ok;
}

}  // namespace korvale
