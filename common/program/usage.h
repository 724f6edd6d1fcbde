#pragma once

// The arguments every program answers before it starts: --help, -h and /?
// print the usage, --version the name and version, --status what is set up
// (asks_for_status; the program prints it), and anything else the usage on
// standard error. Answering them reads no file, leaves the console alone and
// changes nothing. A program that takes --dry-run (or -n) runs with it.

#include <optional>
#include <ostream>
#include <span>
#include <string_view>

#include "system.h"

namespace korvale {

/// What a program says of itself in its usage: its name, and rows (of at most
/// 80 columns, each ended by "\n") on what it does and what it changes in the
/// simulator folder.
struct ProgramUsage {
  std::string_view name;
  std::string_view description;
  /// What exit status 1 means for it, on one row of at most 76 columns.
  std::string_view status_one = "one or more command lines failed (listed in red at the end)";
  /// Whether it takes --dry-run (-n).
  bool dry_run = false;
};

/// The version --version shows.
std::string_view program_version();

/// Answers the arguments after the program name: std::nullopt when there are
/// none, or only --dry-run or -n for a program that takes it, so the program
/// runs; else the exit status once the usage or the
/// version is printed on `out` (0), or, for any other argument, a line that
/// names it and the usage on `err` (2).
std::optional<int> answer_arguments(const ProgramUsage& usage, std::span<const char* const> arguments,
                                    std::ostream& out, std::ostream& err);

/// Whether main's arguments are "--status" alone.
bool asks_for_status(int argc, const char* const* argv);

/// The same for main's arguments, on standard output and standard error.
std::optional<int> answer_arguments(const ProgramUsage& usage, int argc, const char* const* argv);

/// The options of a run that answer_arguments let start: a dry run for
/// --dry-run or -n.
RunOptions run_options(const ProgramUsage& usage, int argc, const char* const* argv);

}  // namespace korvale
