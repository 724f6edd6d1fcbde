#include "program/program.h"

#include <iostream>
#include <memory>
#include <string>
#include <vector>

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
  const std::unique_ptr<PlatformBackends> platform = make_platform_backends([&screen](std::string_view message) {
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
      return print_status({backends.files, backends.names, backends.store, backends.log}, std::cout, std::cerr);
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
  lock_simulator_folder(system, started.folders.simulator, started.host);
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
    keep->recognise_add_on(add_on_folders(system.folder.names, started.folders));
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
  return finish_dry_run(system.screen, *system.dry_run, 1, closing.program);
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

/// The failed lines of one verb under their warning, each with the rows of
/// its reason below it.
void warn(Screen& screen, std::string_view warning, const std::vector<FailedLine>& failures, Command::Verb verb) {
  bool warned = false;
  for (const FailedLine& failure : failures) {
    if (failure.command.verb != verb) continue;
    if (!warned) {
      screen.set_colour(Colour::red);
      screen.print_line(warning);
      warned = true;
    }
    screen.print_line("  " + failure.command.line());
    std::string_view reason = failure.reason;
    while (!reason.empty()) {
      const std::size_t end = reason.find('\n');
      screen.print_line("      " + std::string(reason.substr(0, end)));
      reason = end == std::string_view::npos ? std::string_view() : reason.substr(end + 1);
    }
  }
  if (warned) screen.set_colour(Colour::light_grey);
}

}  // namespace

bool any_failed(const CommandRunner& runner) { return !runner.failures().empty(); }

int finish(Screen& screen, const CommandRunner& runner, int blank_lines_before, std::string_view program) {
  const std::vector<FailedLine>& failures = runner.failures();
  warn(screen, " Warning : these commands failed, so some files were not installed :", failures,
       Command::Verb::copy);
  warn(screen, " Warning : these commands failed, so some old files are still there :", failures,
       Command::Verb::erase);
  if (any_failed(runner)) {
    screen.print_line(" Check that the add-on folder holds all its files, then run " + std::string(program) +
                      " again.");
  }
  screen.sign_off(blank_lines_before);
  return any_failed(runner) ? exit_commands_failed : exit_ok;
}

namespace {

/// A row that starts with `what` and goes on with the names, broken into
/// further rows, indented deeper, where the screen would break them.
void print_names(Screen& screen, std::string_view what, const std::vector<std::string>& names) {
  if (names.empty()) return;
  constexpr std::size_t last_column = 79;
  const std::string indent(10, ' ');
  std::string row = "      " + std::string(what);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string name = cp1252_from_utf8(names[i]) + (i + 1 < names.size() ? "," : "");
    if (row.size() + 1 + name.size() > last_column && row.size() > indent.size()) {
      screen.print_line(row);
      row = indent + name;
    } else {
      row += " " + name;
    }
  }
  screen.print_line(row);
}

std::string files(std::size_t count) { return std::to_string(count) + (count == 1 ? " file" : " files"); }

}  // namespace

int finish_dry_run(Screen& screen, const DryRunInterpreter& dry_run, int blank_lines_before,
                   std::string_view program) {
  std::size_t added = 0;
  std::size_t overwritten = 0;
  std::size_t erased = 0;
  std::size_t failing = 0;
  for (const DryRunLine& line : dry_run.lines()) {
    screen.print_line("  " + line.line);
    if (!line.refusal.empty()) {
      screen.set_colour(Colour::red);
      screen.print_line("      would fail: " + line.refusal);
      screen.set_colour(Colour::light_grey);
      ++failing;
      continue;
    }
    if (line.added.empty() && line.overwritten.empty() && line.erased.empty()) {
      screen.print_line("      changes nothing");
    }
    print_names(screen, "adds", line.added);
    print_names(screen, "overwrites", line.overwritten);
    print_names(screen, "erases", line.erased);
    added += line.added.size();
    overwritten += line.overwritten.size();
    erased += line.erased.size();
  }
  screen.blank_lines(1);
  std::string totals = " In all: " + files(added) + " added, " + std::to_string(overwritten) + " overwritten, " +
                       std::to_string(erased) + " erased";
  if (failing > 0) totals += "; " + std::to_string(failing) + (failing == 1 ? " line" : " lines") + " would fail";
  screen.print_line(totals + ".");
  screen.print_line(" This was a dry run: nothing was changed or kept.");
  screen.print_line(" Run " + std::string(program) + " without --dry-run to make these changes.");
  screen.sign_off(blank_lines_before);
  return exit_ok;
}

}  // namespace korvale
