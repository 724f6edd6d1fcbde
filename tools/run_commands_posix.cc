/*
 * Builds the POSIX interpreter on one static name cache, shared by every call.
 */
#include "commands/interpreter_posix.h"
#include "names/name_cache_posix.h"
#include "tools/run_commands.h"

std::unique_ptr<korvale::Interpreter> platform_interpreter(korvale::Say say) {
  static korvale::FolderNameCache names;
  return korvale::make_posix_interpreter(names, std::move(say));
}
