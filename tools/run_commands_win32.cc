#include "commands/interpreter_win32.h"
#include "names/name_lookup_win32.h"
#include "tools/run_commands.h"

std::unique_ptr<korvale::Interpreter> platform_interpreter(korvale::Say say) {
  // As the programs choose: cmd.exe when asked for, which reports on the
  // console itself; else the built-in commands on long names.
  if (korvale::comspec_asked()) return korvale::make_win32_interpreter();
  static const std::unique_ptr<korvale::NameLookup> names = korvale::make_win32_name_lookup();
  return korvale::make_win32_builtin(*names, std::move(say));
}
