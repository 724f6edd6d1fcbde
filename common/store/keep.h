#pragma once

// The keep: an interpreter that stands in front of the real one and, before
// each command line runs, keeps in the store of originals what that line will
// overwrite or erase (see store.h). The line itself reaches the real
// interpreter exactly as it was given.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "commands/interpreter.h"
#include "files/store_files.h"
#include "names/name_lookup.h"
#include "store/store.h"

namespace korvale {

/// What a command line will overwrite or erase, in the folder of its
/// destination (COPY) or of its pattern (ERASE): the line's effects
/// (line_effects.h), a refused line's included.
struct LineNames {
  std::string folder;
  /// COPY: the names it writes, whether a file of that name is there or not
  /// (into a folder: the names of the source's files, as they land there).
  std::vector<std::string> written;
  /// ERASE: the files it removes.
  std::vector<std::string> erased;
};

/// std::nullopt when the line can change nothing: a folder on the way is
/// missing, or a COPY has no source file.
std::optional<LineNames> line_names(const Command& command, NameLookup& names);

class KeepingInterpreter : public Interpreter {
 public:
  KeepingInterpreter(Interpreter& interpreter, NameLookup& names, StoreFiles& files)
      : interpreter_(interpreter), names_(names), files_(files) {}

  /// Keeps, then runs the line. Throws FatalError (cannot_keep) without
  /// running the line when something cannot be kept. An ERASE after which a
  /// file it was to erase is still there has failed, whatever status the
  /// interpreter gave (cmd.exe gives 0 when a read-only file stays): its
  /// status is then 1.
  int execute(const Command& command) override;
  std::string_view unsafe_characters() const override { return interpreter_.unsafe_characters(); }
  void check_start() override { interpreter_.check_start(); }
  std::string failure_reason() const override {
    return failure_reason_.empty() ? interpreter_.failure_reason() : failure_reason_;
  }
  bool copies_exactly() const override { return interpreter_.copies_exactly(); }
  /// Keeps in each store what the run learnt of the files' bytes.
  void finish() override;
  /// From now on the add-on's files are told by their bytes, from these
  /// folders (Store::recognise_add_on), in every store. They are looked for
  /// once, when a store first needs them.
  void recognise_add_on(AddOnFolders add_on_folders);
  void recognise_add_on(std::vector<std::string> add_on_folders);

 private:
  Interpreter& interpreter_;
  NameLookup& names_;
  StoreFiles& files_;
  /// Why the last line failed when the interpreter said it succeeded.
  std::string failure_reason_;
  /// One store per folder that lines change, read once per run.
  std::map<std::string, std::unique_ptr<Store>> stores_;
  AddOnFolders add_on_folders_;
};

}  // namespace korvale
