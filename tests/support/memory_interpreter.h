#pragma once

#include <functional>
#include <string>
#include <vector>

#include "commands.h"
#include "interpreter.h"
#include "memory_folders.h"

namespace korvale::testing {

/// COPY and ERASE on MemoryFolders with the built-in commands' effects: a
/// pattern matches in any letter case; a plain name takes the file of that
/// exact name, else the first of another letter case; a copy writes over a
/// file of the same name in another letter case and keeps the source's
/// modification time and the replaced file's mode. Records every line, and
/// calls `before_line` before it acts.
class MemoryInterpreter : public Interpreter {
 public:
  explicit MemoryInterpreter(MemoryFolders& folders) : folders_(folders) {}

  int execute(const Command& command) override;

  std::vector<std::string> lines;
  std::function<void(const Command&)> before_line;

 private:
  MemoryFolders& folders_;
};

}  // namespace korvale::testing
