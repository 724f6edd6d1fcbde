#include "usage.h"

#include <iostream>

#include "exit_status.h"

namespace korvale {

namespace {

void print_usage(const ProgramUsage& usage, std::ostream& out) {
  out << "Usage: " << usage.name
      << (usage.dry_run ? " [--help | --version | --status | --dry-run]\n" : " [--help | --version | --status]\n")
      << '\n'
      << usage.description << '\n';
  if (usage.dry_run) {
    out << "With --dry-run (or -n) it asks and draws the same, then lists for each\n"
           "command line the files it would add, overwrite and erase in the EAW folder,\n"
           "and the totals. It changes and keeps nothing.\n"
           "\n";
  }
  out << "With --status it tells what is set up in the EAW folder, by which program and\n"
         "when, whether that run finished, and the last runs from the run log, runs.log\n"
         "in \"Korvale originals\". It changes nothing and asks nothing.\n"
         "\n";
  out
      << "Run it from the add-on folder, beside ListOR.fil: that file tells where the\n"
         "EAW folder, its campaign saves and the add-on are.\n"
         "\n"
         "Exit status:\n"
         "  0  all went well\n"
      << "  1  " << usage.status_one << "\n"
      << "  2  it stopped on an error, or its input ended\n"
         "\n"
         "More in README-linux.txt, or README-windows.txt on Windows, beside the programs.\n";
}

bool asks_for_dry_run(const ProgramUsage& usage, std::span<const char* const> arguments) {
  if (!usage.dry_run || arguments.size() != 1) return false;
  const std::string_view argument = arguments.front();
  return argument == "--dry-run" || argument == "-n";
}

std::span<const char* const> after_the_name(int argc, const char* const* argv) {
  const std::span<const char* const> arguments(argv, static_cast<std::size_t>(argc));
  return arguments.subspan(argc > 0 ? 1 : 0);
}

bool asks_for_usage(std::string_view argument) {
  return argument == "--help" || argument == "-h" || argument == "/?";
}

}  // namespace

std::string_view program_version() { return KORVALE_VERSION; }

std::optional<int> answer_arguments(const ProgramUsage& usage, std::span<const char* const> arguments,
                                    std::ostream& out, std::ostream& err) {
  if (arguments.empty() || asks_for_dry_run(usage, arguments)) return std::nullopt;
  const std::string_view argument = arguments.front();
  if (arguments.size() == 1 && asks_for_usage(argument)) {
    print_usage(usage, out);
    return exit_ok;
  }
  if (arguments.size() == 1 && argument == "--version") {
    out << usage.name << ' ' << KORVALE_VERSION << '\n';
    return exit_ok;
  }
  if (arguments.size() == 1) {
    err << usage.name << ": unknown argument " << argument << '\n';
  } else {
    err << usage.name << ": one argument at most, "
        << (usage.dry_run ? "--help, --version, --status or --dry-run" : "--help, --version or --status") << '\n';
  }
  err << '\n';
  print_usage(usage, err);
  return exit_fatal;
}

bool asks_for_status(int argc, const char* const* argv) {
  return argc == 2 && argv[1] != nullptr && std::string_view(argv[1]) == "--status";
}

std::optional<int> answer_arguments(const ProgramUsage& usage, int argc, const char* const* argv) {
  return answer_arguments(usage, after_the_name(argc, argv), std::cout, std::cerr);
}

RunOptions run_options(const ProgramUsage& usage, int argc, const char* const* argv) {
  return {asks_for_dry_run(usage, after_the_name(argc, argv))};
}

}  // namespace korvale
