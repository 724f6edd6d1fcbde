#pragma once

// The System: everything a program may use of the world, put together once
// per process from the platform's backends (system_posix.cc,
// system_win32.cc) by Composition, and handed to the run flow. The tests put
// one together by the same Composition from doubles.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "addon/clock.h"
#include "commands/dry_run.h"
#include "commands/interpreter.h"
#include "console/console.h"
#include "console/interrupt_notice.h"
#include "files/byte_read.h"
#include "files/store_files.h"
#include "names/name_lookup.h"
#include "runs/folder_lock.h"
#include "store/keep.h"
#include "store/run_log.h"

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
  /// A dry run's file for the full listing (RunOptions::listing).
  std::string listing = {};
};

/// How a program was asked to run.
struct RunOptions {
  /// --dry-run: nothing is changed or kept; the closing screen lists what
  /// each line would change.
  bool dry_run = false;
  /// --dry-run=FILE: the file, as the player wrote it, that gets the full
  /// listing of a dry run; empty for none.
  std::string listing = {};
};

/// The simulator folder of ListOR.fil (its text) as the file work names it,
/// the folder itself; none when no folder is there. Every step on the
/// simulator folder uses this folder, each with its own way when there is
/// none.
std::optional<std::string> host_folder(NameLookup& names, const std::string& simulator);

/// The step every run takes once its folders are checked, before its first
/// question (start_run): the simulator folder (`host`, or when no folder
/// was there its text `simulator`, which fails as it cannot be opened)
/// locked for the rest of the process. FatalError when another set-up or
/// restore holds it, naming the program and when it started when the run
/// log ends with a run that has no end (the holder, stopped or running).
void lock_simulator_folder(System& system, const std::string& simulator,
                           const std::optional<std::string>& host);

/// What a platform gives a run: one of each backend, all looking at the
/// same folders. The terminal is apart (console.h): asking what is set up
/// needs none, and a terminal takes the console the moment it is made.
struct Backends {
  ByteReader& files;
  Interpreter& interpreter;
  NameLookup& names;
  StoreFiles& store;
  LogFile& log;
  FolderLocks& locks;
  Clock& clock;
  /// What the terminal says when a signal ends a run that changes files.
  InterruptNotice& notice;
};

/// What owns a platform's backends.
class PlatformBackends {
 public:
  virtual ~PlatformBackends() = default;
  virtual Backends backends() = 0;
};

/// This platform's backends (system_posix.cc, system_win32.cc); `say` shows
/// a message of the built-in commands. On POSIX every backend looks names up
/// through one name cache, owned with them.
std::unique_ptr<PlatformBackends> make_platform_backends(Say say);

/// A System put together from backends and a terminal, the one way the
/// programs and the tests put one together: the screen on the terminal, the
/// keep in front of the interpreter (or, for a dry run, the dry run over the
/// names in its place), and the run log over the log's file work.
class Composition {
 public:
  Composition(const Backends& backends, Terminal& terminal, RunOptions options);
  Composition(const Composition&) = delete;
  Composition& operator=(const Composition&) = delete;

  System& system() { return system_; }

 private:
  Screen screen_;
  KeepingInterpreter keeping_;
  DryRunInterpreter dry_run_;
  RunLog log_;
  System system_;
};

}  // namespace korvale
