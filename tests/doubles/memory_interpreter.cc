/*
 * Hands each command to the built-in over the same folders, keeping its line first, so failing
 * commands are recorded too.
 */
#include "doubles/memory_interpreter.h"

namespace korvale::testing {

MemoryInterpreter::MemoryInterpreter(MemoryFolders& folders)
    : builtin_(folders, folders, [this](std::string_view message) { said.emplace_back(message); }) {}

int MemoryInterpreter::execute(const Command& command) {
  lines.push_back(command.line());
  if (before_line) before_line(command);
  return builtin_.execute(command);
}

}  // namespace korvale::testing
