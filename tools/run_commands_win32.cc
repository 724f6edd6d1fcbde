#include "commands/interpreter_win32.h"
#include "tools/run_commands.h"

std::unique_ptr<korvale::Interpreter> platform_interpreter(korvale::Say /*say*/) {
  // The interpreter reports on the console itself.
  return korvale::make_win32_interpreter();
}
