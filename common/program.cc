/*
 * Sets up the console, interpreter and clock for a program, runs it, and holds its last screen
 * when the window would vanish at exit. run_program builds the parts and hands the run to
 * run_in_window, which passes it on to run_guarded. The screen refers to the terminal, and the
 * interpreter's callback to the screen, so they are created in that order.
 */
#include "program.h"

#include "console_window.h"
#include "fatal.h"
#include "interpreter.h"
#include "terminal.h"

namespace korvale {

int run_program(const RunFlow& run) {
  // Before the interpreter puts other programs on the console.
  const bool window_closes = console_window_closes_at_exit();
  const std::unique_ptr<Terminal> terminal = make_system_terminal();
  Screen screen(*terminal);
  const std::unique_ptr<Interpreter> interpreter =
      make_system_interpreter([&](std::string_view message) { screen.print_line(message); });
  const std::unique_ptr<Clock> clock = make_system_clock();
  const int status = run_in_window(screen, window_closes, [&] { return run(screen, *interpreter, *clock); });
  screen.flush();
  return status;
}

int run_in_window(Screen& screen, bool window_closes_at_exit, const std::function<int()>& body) {
  bool fatal_error = false;
  const int status = run_guarded(screen, [&] {
    try {
      return body();
    } catch (const FatalError&) {
      // Only noted here, then rethrown for run_guarded to show. Ended input does not set it, so
      // the closing row still follows then, with status 2.
      fatal_error = true;
      throw;
    }
  });
  if (window_closes_at_exit && !fatal_error) {
    screen.set_colour(light_grey);
    if (screen.column() != 0) screen.print_line();
    // The row is ended only after the key, so it does not scroll the
    // screen up while it is read.
    screen.print(" Hit any key to close this window");
    // The row must be visible before the wait, and keys typed earlier must not end it.
    screen.flush();
    drop_typed_keys();
    screen.wait_any_key();
    screen.print_line();
  }
  return status;
}

void show_failed_copies(Screen& screen, const std::vector<std::string>& failed_copies) {
  if (failed_copies.empty()) return;
  screen.set_colour(red);
  screen.print_line(" Warning : these commands failed, so some files were not installed :");
  for (const std::string& line : failed_copies) screen.print_line("  " + line);
  screen.set_colour(light_grey);
}

}  // namespace korvale
