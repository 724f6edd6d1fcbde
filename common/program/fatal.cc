/*
 * Turns a fatal error or ended input into rows on the screen and exit status 2. Any other result
 * of the body is returned unchanged, and other exceptions pass through.
 */
#include "program/fatal.h"

#include <string_view>

#include "console/console.h"
#include "program/exit_status.h"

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
    // A cause of several rows holds them separated by '\n'.
    std::string_view cause = error.cause();
    // For "a\nb" this prints "a", then "b". With no '\n' left, end is npos and the rest is one
    // row; an empty cause or a final '\n' adds no blank row.
    while (!cause.empty()) {
      const std::size_t end = cause.find('\n');
      screen.print_line(cause.substr(0, end));
      cause = end == std::string_view::npos ? std::string_view() : cause.substr(end + 1);
    }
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
