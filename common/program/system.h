#pragma once

// The System: everything a program may use of the world, put together once
// per process by the platform (system_posix.cc, system_win32.cc) and handed
// to the run flow. Tests put one together from doubles.

#include <memory>
#include <string>
#include <string_view>

#include "byte_read.h"
#include "clock.h"
#include "console.h"
#include "dry_run.h"
#include "folder_lock.h"
#include "interpreter.h"
#include "name_lookup.h"
#include "run_log.h"
#include "store_files.h"

namespace korvale {

/// The simulator folder's file work, as the keep and restore do it: how
/// names are found, and how the store of originals changes files.
struct FolderFiles {
  NameLookup& names;
  StoreFiles& store;
};

struct System {
  Screen& screen;
  /// The byte read of the data files.
  ByteReader& files;
  /// Runs the command lines; on this process's System, the keep stands in
  /// front of the platform's interpreter.
  Interpreter& interpreter;
  FolderFiles folder;
  /// Seeds every random draw.
  Clock& clock;
  /// One program at a time on a simulator folder.
  FolderLocks& locks;
  /// The run log in the store of originals, over the platform's log file work.
  RunLog& log;
  /// Set for a dry run: it is the interpreter then, in place of the keep and
  /// the platform's interpreter, and holds what each line would do.
  DryRunInterpreter* dry_run = nullptr;
};

/// How a program was asked to run.
struct RunOptions {
  /// --dry-run: nothing is changed or kept; the closing screen lists what
  /// each line would change.
  bool dry_run = false;
};

/// The step every run flow takes once its folders are checked, before its
/// first question: the simulator folder locked for the rest of the process.
/// FatalError when another set-up or restore holds it. Taking it again on a
/// later pass does nothing.
void lock_simulator_folder(System& system, const std::string& simulator);


/// What owns the backends of a System.
class SystemOwner {
 public:
  virtual ~SystemOwner() = default;
  virtual System& system() = 0;
};

/// This process's System: the console, the platform's byte read, its
/// interpreter behind the keep (or, for a dry run, the dry run over its name
/// lookup), its folder file work, the clock and the run log. On POSIX every
/// backend looks names up through one name cache, owned here.
std::unique_ptr<SystemOwner> make_process_system(RunOptions options = {});

}  // namespace korvale
