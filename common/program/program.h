#pragma once

// What the three programs do alike at their start and end.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "addon/paths.h"
#include "commands/commands.h"
#include "console/console.h"
#include "program/exit_status.h"
#include "program/folder_check.h"
#include "program/system.h"
#include "program/usage.h"

namespace korvale {

/// A program's run: it talks through the screen, reads its data files
/// through the byte reader, runs its commands through the interpreter, draws
/// its random sets from the clock (all of them the System's), and returns its
/// exit status. Fatal errors are thrown.
using RunFlow = std::function<int(System& system)>;

/// Runs a program on this process's System, made for `options`, and returns
/// its exit status (fatal errors handled).
int run_program(const RunFlow& run, RunOptions options = {});

/// A program's main: its arguments read once (usage.h), then what they ask
/// for: the answer given, what is set up printed, or the run.
int program_main(const ProgramUsage& usage, const RunFlow& run, int argc, const char* const* argv);

/// What a run begins with (start_run): the folders of ListOR.fil, and the
/// simulator folder as the file work names it (host_folder), none when no
/// folder was there.
struct Started {
  Folders folders;
  std::optional<std::string> host;
  /// Where a dry run writes its full listing, when the player named a file.
  std::optional<ListingPlace> listing = {};
};

/// How a program begins its run.
struct Start {
  /// Whether the save folder is checked too.
  SaveFolder save_folder = SaveFolder::unused;
  /// Whether the run builds command lines, whose folders must then hold none
  /// of the characters the interpreter cannot take.
  bool builds_lines = true;
  /// Whether the simulator folder must hold the simulator's program
  /// (check_simulator_program) before the run goes on.
  bool needs_simulator = true;
  /// The program's own checks before its first question: what can stop the
  /// run, so that no one answers everything in vain.
  std::function<void(const Started& started)> before_questions;
};

/// The start of every run, in this order: a clear screen, the folders of
/// ListOR.fil read and checked (read_usable_folders), the simulator folder
/// found once as the file work names it, the simulator's program found
/// there (when the program needs it), the simulator folder locked
/// (lock_simulator_folder), the interpreter's start checked (when the run
/// builds lines), the place of a dry run's listing checked (listing_place),
/// then the program's checks. Fatal errors are
/// thrown.
Started start_run(System& system, const Start& start);

/// Opens the run log of `program` in the store of the simulator folder
/// (`host`, as host_folder gives it); a dry run logs nothing.
void open_run_log(System& system, const std::string& host, std::string_view program);

/// What a run of command lines says of itself once it begins to change
/// files (begin_changes).
struct Changes {
  std::string_view program;
  /// What the run sets up, as --status tells it; asked once the log is open,
  /// so that a fatal error on the way is recorded. None for a run that sets
  /// nothing up (restore).
  std::function<std::string()> sets_up;
  /// The checks of what was answered, once the log tells what the run sets
  /// up, before the first line; none when empty.
  std::function<void()> before_lines;
  /// What a signal that ends the run from then on shows on the terminal.
  std::string_view interrupted;
};

/// The moment a run of command lines begins to change files: what killed
/// runs left in the store removed (Store::clear_leftovers; not in a dry run),
/// its run log
/// opened (open_run_log, when the simulator folder was there and the run has
/// not opened it yet), what it sets
/// up recorded, its checks made, and the notice of an interrupted run
/// armed. Returns the runner of its lines, which flushes the screen before
/// each line and records each line in the log.
CommandRunner begin_changes(System& system, const Started& started, const Changes& changes);

/// Runs a program's flow and records how it ended in the run log, unless the
/// flow did: "finished", with the count of failed lines when any failed;
/// "stopped on a fatal error: ..."; "stopped: its input ended". Fatal
/// errors and input that ended are passed on.
int run_recorded(System& system, const RunFlow& run);

/// Runs a program body with its fatal errors handled (run_guarded) and
/// returns its status. When the console window closes at exit, the last
/// screen is held: one more row, " Hit any key to close this window", and one
/// key. A fatal error's own "Hit any key to return to system" holds it
/// already, so it gets no second wait.
int run_in_window(Screen& screen, bool window_closes_at_exit, const std::function<int()>& body);

/// Whether any line of the run failed: the closing sentence then says the
/// set-up is incomplete instead of ready.
bool any_failed(const CommandRunner& runner);

/// The rows of the console window that every screen must fit: the closing
/// screens end one row above its foot, where a window that closes at exit
/// asks for its key (or the shell's prompt comes).
inline constexpr int screen_rows = 25;

/// The end of a closing screen: in red, the COPY lines that failed (their
/// files were not installed), then the ERASE lines that failed (old files are
/// still there), one a row with the rows of its reason below it, in
/// `failure_rows` rows at most (warnings included): lines that have no room
/// are counted on a last row, which sends the player to the run log; when
/// any failed, what to do, naming `program` to run again; then the sign-off
/// after `blank_lines_before` blank lines. Returns the exit status of the run.
int finish(Screen& screen, const CommandRunner& runner, int blank_lines_before, std::string_view program,
           int failure_rows = screen_rows);

/// Before the first question: the simulator folder can take new files (the
/// file work makes one and removes it), unless the run is a dry run, which
/// writes nothing there, not even to try. Throws FatalError when it cannot.
void check_simulator_writable(System& system, const Started& started);

/// The closing screen of a run whose lines have run, below the banner the
/// flow drew: for a real run `real` draws it and gives the exit status; for a
/// dry run `dry_heading` says what would have run, then finish_dry_run()
/// sums up what the lines would change, naming `program`.
struct Closing {
  std::string_view program;
  std::function<void(Screen&)> dry_heading;
  std::function<int(Screen&)> real;
  /// Where the full listing of a dry run goes (Started::listing).
  std::optional<ListingPlace> listing = {};
  /// Whether the run drew skin sets at random, which a real run draws anew.
  bool drawn_at_random = false;
};
int close_run(System& system, const Closing& closing);

/// Every line of a dry run with the names it would add, overwrite and erase
/// in the folder it changes (or why it would fail), and the totals: the
/// rows of the full listing, each without its line end.
std::vector<std::string> dry_run_listing(const DryRunInterpreter& dry_run);

/// The closing screen of a dry run, below the program's own heading, in
/// rows that fit the window: the totals; the files now in the folder that
/// the lines would erase and none puts back, as many as fit and the count
/// of the others; that random draws are made anew by a real run; where the
/// full listing is (written to the file the player named with `files`), or
/// how to ask for it; that nothing was changed, naming `closing.program` to
/// run without --dry-run; then the sign-off after `blank_lines_before` blank
/// lines. Returns exit_ok.
int finish_dry_run(Screen& screen, StoreFiles& files, const DryRunInterpreter& dry_run,
                   int blank_lines_before, const Closing& closing);

}  // namespace korvale
