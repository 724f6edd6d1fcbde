#include "fatal.h"

#include "console.h"
#include "exit_status.h"

namespace korvale {

namespace {

void start_row(Screen& screen) {
  screen.set_colour(Colour::light_grey);
  if (screen.column() != 0) screen.print_line();
}

}  // namespace

int run_guarded(Screen& screen, const std::function<int()>& body) {
  bool input_ended = false;
  try {
    return body();
  } catch (const FatalError& error) {
    start_row(screen);
    screen.print_line(error.what());
    if (!error.cause().empty()) screen.print_line(error.cause());
    screen.print_line("Hit any key to return to system");
    input_ended = !screen.wait_any_key();
  } catch (const InputEnded&) {
    start_row(screen);
    input_ended = true;
  }
  if (input_ended) screen.print_line("Input ended, so the program stops here");
  screen.flush();
  return exit_fatal;
}

}  // namespace korvale
