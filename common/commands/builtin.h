#pragma once

// The built-in COPY and ERASE: a line's effects (line_effects.h) carried out
// through the file work of a platform, or of folders in memory for tests.

#include <string>
#include <string_view>

#include "base/status.h"
#include "commands/interpreter.h"
#include "names/name_lookup.h"

namespace korvale {

/// The file work of the built-in commands, on folders and names as
/// NameLookup gives them. Tells the names it finds of what it changes.
class FileWork {
 public:
  virtual ~FileWork() = default;
  /// Copies a regular file over whatever stands at `to_name`, whole: a reader
  /// sees the old file or the new one, and a failure leaves the old one. The
  /// copy has the source's bytes and modification time and the permissions
  /// of the file it replaces.
  virtual Status replace_whole(const std::string& from_folder, const std::string& from_name,
                               const std::string& to_folder, const std::string& to_name) = 0;
  /// Removes a file; one that is gone already counts as removed.
  virtual Status erase_file(const std::string& folder, const std::string& name) = 0;
};

/// Carries out each line's effects: a refused line shows its refusal and
/// changes nothing; otherwise every file is copied or erased, and one that
/// fails is shown ("Cannot copy ...: reason") and gives status 1 without
/// stopping the others.
class BuiltinInterpreter : public Interpreter {
 public:
  BuiltinInterpreter(NameLookup& names, FileWork& work, Say say)
      : names_(names), work_(work), say_(std::move(say)) {}
  int execute(const Command& command) override;
  int execute_planned(const Command& command, const LineEffects& effects) override;
  std::string failure_reason() const override { return failure_reason_; }
  bool copies_exactly() const override { return true; }

 private:
  void tell(std::string_view message);
  int carry_out(const LineEffects& effects);

  NameLookup& names_;
  FileWork& work_;
  Say say_;
  /// Why the last line failed: its refusal, or a row for each cause with the
  /// file it failed on, or the count of files when several failed for it.
  std::string failure_reason_;
};

}  // namespace korvale
