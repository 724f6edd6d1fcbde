#include "clock.h"
#include "console.h"
#include "fatal.h"
#include "interpreter.h"
#include "run.h"
#include "terminal.h"

int main() {
  using namespace korvale;
  const std::unique_ptr<Terminal> terminal = make_system_terminal();
  Screen screen(*terminal);
  const std::unique_ptr<Interpreter> interpreter =
      make_system_interpreter([&](std::string_view message) { screen.print_line(message); });
  const std::unique_ptr<Clock> clock = make_system_clock();
  const int status = run_guarded(screen, [&] { return daysetup::run(screen, *interpreter, *clock); });
  screen.flush();
  return status;
}
