#include "program.h"

#include <string>
#include <vector>

#include "console_window.h"
#include "fatal.h"
#include "usage.h"

namespace korvale {

int run_program(const RunFlow& run) {
  // Before the interpreter puts other programs on the console.
  const bool window_closes = console_window_closes_at_exit();
  const std::unique_ptr<SystemOwner> owner = make_process_system();
  System& system = owner->system();
  const int status = run_in_window(system.screen, window_closes, [&] { return run_recorded(system, run); });
  system.screen.flush();
  return status;
}

void open_run_log(System& system, const std::string& simulator, std::string_view program) {
  const FoundOperand folder = system.folder.names.find(simulator);
  if (folder.kind == FoundOperand::Kind::folder) system.log.open(folder.folder, program, program_version());
}

int run_recorded(System& system, const RunFlow& run) {
  RunLog& log = system.log;
  int status = exit_ok;
  try {
    status = run(system);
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

void warn(Screen& screen, std::string_view warning, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  screen.set_colour(Colour::red);
  screen.print_line(warning);
  for (const std::string& line : lines) screen.print_line("  " + line);
  screen.set_colour(Colour::light_grey);
}

}  // namespace

int finish(Screen& screen, const CommandRunner& runner, int blank_lines_before) {
  warn(screen, " Warning : these commands failed, so some files were not installed :", runner.failed_copies());
  warn(screen, " Warning : these commands failed, so some old files are still there :", runner.failed_erases());
  screen.sign_off(blank_lines_before);
  const bool failed = !runner.failed_copies().empty() || !runner.failed_erases().empty();
  return failed ? exit_commands_failed : exit_ok;
}

}  // namespace korvale
