#pragma once

// The interpreters of the POSIX build.

#include <memory>
#include <string>

#include "commands/interpreter.h"

namespace korvale {

class FolderNameCache;

/// Starts a program for every line with argv {program, "/C", line}, on the
/// same input, and waits for it. Its output and errors come through a pipe
/// and are passed on to `relay_to` as they come; the last line it printed is
/// the reason of a failed line. The folder a line may have changed is read
/// again at its next lookup.
class ShellInterpreter : public Interpreter {
 public:
  ShellInterpreter(std::string program, FolderNameCache& names, int relay_to = 1)
      : program_(std::move(program)), names_(names), relay_to_(relay_to) {}
  int execute(const Command& command) override;
  /// The program is a file this process may run (as execute would find it:
  /// the path as COMSPEC gives it).
  void check_start() override;
  std::string_view unsafe_characters() const override { return "%"; }
  std::string failure_reason() const override { return failure_reason_; }

 private:
  std::string program_;
  FolderNameCache& names_;
  int relay_to_;
  std::string failure_reason_;
};

/// COPY and ERASE carried out in-process (builtin.h), with the effects an
/// interpreter would have: "\" or "/" as separator, names looked up
/// regardless of letter case, "*" wildcards within the name and within the
/// extension, drive letters mapped to Wine's drive folders, Windows-1252 names
/// mapped to UTF-8. A file is replaced whole (see atomic_replace.h); the
/// name cache hears of every file the commands add or remove. A failure is
/// shown through `say` and returns status 1; an ERASE that matches nothing
/// says so and returns 0.
std::unique_ptr<Interpreter> make_posix_builtin(FolderNameCache& names, Say say);

/// The POSIX interpreter: with COMSPEC set, a ShellInterpreter of that
/// program; without it, the built-in COPY and ERASE.
std::unique_ptr<Interpreter> make_posix_interpreter(FolderNameCache& names, Say say);

}  // namespace korvale
