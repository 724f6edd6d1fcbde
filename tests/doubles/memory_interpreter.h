#pragma once

#include <functional>
#include <string>
#include <vector>

#include "commands/builtin.h"
#include "commands/commands.h"
#include "commands/interpreter.h"
#include "doubles/memory_folders.h"

namespace korvale::testing {

/// The built-in COPY and ERASE (builtin.h) on MemoryFolders: the names found
/// and the file work in memory. Records every line and what the commands
/// said, and calls `before_line` before a line acts.
class MemoryInterpreter : public Interpreter {
 public:
  explicit MemoryInterpreter(MemoryFolders& folders);
  MemoryInterpreter(const MemoryInterpreter&) = delete;
  MemoryInterpreter& operator=(const MemoryInterpreter&) = delete;

  int execute(const Command& command) override;
  std::string failure_reason() const override { return builtin_.failure_reason(); }
  bool copies_exactly() const override { return true; }

  std::vector<std::string> lines;
  std::vector<std::string> said;
  std::function<void(const Command&)> before_line;

 private:
  BuiltinInterpreter builtin_;
};

}  // namespace korvale::testing
