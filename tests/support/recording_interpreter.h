#pragma once

#include <set>
#include <string>
#include <vector>

#include "interpreter.h"

namespace korvale::testing {

/// Records every line it is given; the lines listed in `failing` return
/// status 1, every other line 0. Optionally hands each command on to another
/// interpreter as well (to change real folders) and returns its status.
class RecordingInterpreter : public Interpreter {
 public:
  explicit RecordingInterpreter(Interpreter* then = nullptr) : then_(then) {}

  int execute(const Command& command) override {
    lines.push_back(command.line());
    int status = then_ ? then_->execute(command) : 0;
    if (failing.count(command.line()) != 0) status = 1;
    return status;
  }

  std::vector<std::string> lines;
  std::set<std::string> failing;

 private:
  Interpreter* then_;
};

}  // namespace korvale::testing
