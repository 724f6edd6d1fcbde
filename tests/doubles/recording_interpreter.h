#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "commands/interpreter.h"

namespace korvale::testing {

/// Records every line it is given; the lines listed in `failing` change
/// nothing and return status 1 (with its entry in `reasons`, or else
/// `failing_reason`, as the reason), every other line 0.
/// Optionally hands every other line on to another interpreter (to change
/// folders, real or in memory) and returns its status and reason.
class RecordingInterpreter : public Interpreter {
 public:
  explicit RecordingInterpreter(Interpreter* then = nullptr) : then_(then) {}

  int execute(const Command& command) override {
    lines.push_back(command.line());
    if (failing.count(command.line()) != 0) {
      const auto own = reasons.find(command.line());
      reason_ = own != reasons.end() ? own->second : failing_reason;
      return 1;
    }
    const int status = then_ ? then_->execute(command) : 0;
    reason_ = then_ && status != 0 ? then_->failure_reason() : std::string();
    return status;
  }
  std::string failure_reason() const override { return reason_; }
  bool copies_exactly() const override { return then_ != nullptr && then_->copies_exactly(); }

  std::vector<std::string> lines;
  std::set<std::string> failing;
  std::string failing_reason;
  std::map<std::string, std::string> reasons;

 private:
  Interpreter* then_;
  std::string reason_;
};

}  // namespace korvale::testing
