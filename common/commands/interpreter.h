#pragma once

// What carries out the "COPY " and "ERASE " lines: a command interpreter,
// the built-in commands, or a test double.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "commands/commands.h"

namespace korvale {

struct LineEffects;

class Interpreter {
 public:
  virtual ~Interpreter() = default;
  /// Runs the command to its end and returns its exit status, 0 for success.
  /// Throws FatalError ("Illegal function call", "Out of memory") when the
  /// interpreter cannot be started.
  virtual int execute(const Command& command) = 0;
  /// Runs a line whose effects (line_effects.h) the caller has just worked
  /// out on the names this interpreter finds, with no file of the line's
  /// folders changed since: the built-in commands carry out those very
  /// effects, so what the caller kept is what they change, and the names are
  /// not looked up a second time. Any other interpreter runs the line.
  virtual int execute_planned(const Command& command, const LineEffects& effects) {
    static_cast<void>(effects);
    return execute(command);
  }
  /// Characters that this interpreter would act on inside a line, quoted or
  /// not, so that no folder text may hold them ("%" for cmd.exe, which
  /// expands %NAME% even inside double quotes).
  virtual std::string_view unsafe_characters() const { return {}; }

  /// Why the last line it ran failed, as the interpreter said it (the
  /// built-in's message; an outside interpreter's last line of output where
  /// it is kept); empty when it said nothing or the line succeeded. Several
  /// causes are rows of it, separated by '\n'.
  virtual std::string failure_reason() const { return {}; }

  /// Whether a line it says succeeded copied every file whole, byte for
  /// byte, as the line's effects (line_effects.h) say: the built-in
  /// commands do; what an outside interpreter did is not known.
  virtual bool copies_exactly() const { return false; }

  /// Throws the FatalError execute() would throw for any line when the
  /// interpreter cannot be started, without running anything: called before
  /// a run's first question, so that no one answers in vain.
  virtual void check_start() {}

  /// The run's last line has run.
  virtual void finish() {}
};

/// Shows a message of the built-in commands on the console.
using Say = std::function<void(std::string_view message)>;

}  // namespace korvale
