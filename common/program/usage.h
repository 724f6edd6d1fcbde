#pragma once

// The arguments of a program, read once: --help, -h and /? print the usage,
// --version the name and version, --status asks what is set up (the program
// prints it), an option of the program's own table (such as --dry-run) sets
// what the run does, and anything else gets the usage on standard error.
// Answering them reads no file, leaves the console alone and changes
// nothing. A program takes one argument at most.

#include <ostream>
#include <span>
#include <string_view>

#include "program/system.h"

namespace korvale {

/// An option of a program's own: its names, the rows the usage gives it
/// (each ended by "\n"), and what it sets in the options of the run.
struct ProgramOption {
  std::string_view name;
  std::string_view short_name;
  std::string_view usage_rows;
  bool RunOptions::*sets;
  /// Set when the option also takes a value, written "<name>=<value>" (not
  /// empty): what the value sets.
  std::string RunOptions::*value = nullptr;
};

/// --dry-run, -n: the dialogue and draws of a run, then what each line
/// would change; nothing is changed or kept.
inline constexpr ProgramOption dry_run_option{
    "--dry-run", "-n",
    "With --dry-run (or -n) it asks and draws the same, then shows how many files\n"
    "the command lines would add, overwrite and erase in the EAW folder, and which\n"
    "files now there it would erase. It changes and keeps nothing. With\n"
    "--dry-run=FILE it also writes every line, with the files it would change, into\n"
    "FILE, which must be outside the EAW, save and add-on folders.\n",
    &RunOptions::dry_run, &RunOptions::listing};

/// The options of the set-ups.
inline constexpr ProgramOption set_up_options[] = {dry_run_option};

/// What carries out the command lines of the set-ups, and how a player asks
/// for the command interpreter instead: the same rows on every platform.
inline constexpr std::string_view set_up_commands =
    "It carries out the COPY and ERASE command lines itself. On Windows, with\n"
    "KORVALE_USE_COMSPEC=1 set, it hands each line to the command interpreter that\n"
    "COMSPEC names instead; on Linux it does so whenever COMSPEC is set.\n";

/// What a program says of itself in its usage: its name, rows (of at most
/// 80 columns, each ended by "\n") on what it does and what it changes in the
/// simulator folder, and the options of its own.
struct ProgramUsage {
  std::string_view name;
  std::string_view description;
  /// What exit status 1 means for it, on one row of at most 76 columns.
  std::string_view status_one = "one or more command lines failed (listed in red at the end)";
  std::span<const ProgramOption> options = {};
  /// Rows on what carries out its command lines (set_up_commands), or none.
  std::string_view commands = {};
};

/// The version --version shows.
std::string_view program_version();

/// What the arguments after the program name ask for.
struct Arguments {
  enum class Asked {
    /// The usage or the version was printed on `out` (status 0), or an
    /// argument was refused with the usage on `err` (status 2).
    answered,
    /// --status: what is set up.
    status,
    /// A run, with these options.
    run,
  };
  Asked asked = Asked::run;
  int status = 0;
  RunOptions options;
};

Arguments read_arguments(const ProgramUsage& usage, std::span<const char* const> arguments, std::ostream& out,
                         std::ostream& err);

/// The same for main's arguments (the program's name first), on standard
/// output and standard error.
Arguments read_arguments(const ProgramUsage& usage, int argc, const char* const* argv);

}  // namespace korvale
