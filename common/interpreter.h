#pragma once

// The interpreters that carry out commands on this platform.

#include <functional>
#include <memory>
#include <string_view>

#include "commands.h"

namespace korvale {

/// Shows a message of the built-in commands on the console.
using Say = std::function<void(std::string_view message)>;

/// The platform's interpreter. With COMSPEC set, that program is started for
/// every line (POSIX: argv COMSPEC, "/C", line; Windows: the command tail
/// "/C " + line) on the same console and waited for. Without COMSPEC, Windows
/// starts "\COMMAND.COM" and POSIX carries out COPY and ERASE itself.
std::unique_ptr<Interpreter> make_system_interpreter(Say say);

#ifndef _WIN32
/// Starts a program for every line with argv {program, "/C", line}.
class ShellInterpreter : public Interpreter {
 public:
  explicit ShellInterpreter(std::string program) : program_(std::move(program)) {}
  int execute(const Command& command) override;

 private:
  std::string program_;
};

/// COPY and ERASE carried out in-process, with the effects an interpreter
/// would have: "\" or "/" as separator, names looked up regardless of letter
/// case, "*" wildcards within the name and within the extension, drive
/// letters mapped to Wine's drive folders, Windows-1252 names mapped to
/// UTF-8. A failure is shown through `say` and returns status 1; an ERASE
/// that matches nothing says so and returns 0.
class BuiltinInterpreter : public Interpreter {
 public:
  explicit BuiltinInterpreter(Say say) : say_(std::move(say)) {}
  int execute(const Command& command) override;

 private:
  Say say_;
};
#endif

}  // namespace korvale
