/*
 * Turns the command line of a program into a run with options, a request for the status, or an
 * answer already printed. The form for main drops the program's name and passes the rest on with
 * the standard streams. The other form tries a sole argument against the program's own option
 * table first, then against the built-in names, and refuses what is left with the usage on the
 * error stream. The usage line and the refusal of two arguments take their names from the same
 * list, so an option added to the table shows up in both.
 */
#include "program/usage.h"

#include <iostream>
#include <string>
#include <vector>

#include "program/exit_status.h"

namespace korvale {

namespace {

/// The arguments every program takes, then the program's own options.
std::vector<std::string_view> argument_names(const ProgramUsage& usage) {
  std::vector<std::string_view> names{"--help", "--version", "--status"};
  // These are views into the option table, which must outlive the list; short names are left out.
  for (const ProgramOption& option : usage.options) names.push_back(option.name);
  return names;
}

void print_usage(const ProgramUsage& usage, std::ostream& out) {
  out << "Usage: " << usage.name << " [";
  const std::vector<std::string_view> names = argument_names(usage);
  for (std::size_t i = 0; i < names.size(); ++i) out << (i == 0 ? "" : " | ") << names[i];
  out << "]\n\n" << usage.description << '\n';
  if (!usage.commands.empty()) out << usage.commands << '\n';
  // The rows already end in a newline, so the one added here leaves a blank line after each
  // option.
  for (const ProgramOption& option : usage.options) out << option.usage_rows << '\n';
  out << "With --status it tells what is set up in the EAW folder, by which program and\n"
         "when, whether that run finished, and the last runs from the run log, runs.log\n"
         "in \"Korvale originals\". It changes nothing and asks nothing.\n"
         "\n";
  out << "Run it from the add-on folder, beside ListOR.fil: that file tells where the\n"
         "EAW folder, its campaign saves and the add-on are.\n"
         "\n"
         "Exit status:\n"
         "  0  all went well\n"
      << "  1  " << usage.status_one << "\n"
      << "  2  it stopped on an error, or its input ended\n"
         "\n"
         "More in README-linux.txt, or README-windows.txt on Windows, beside the programs.\n";
}

/// "--help, --version or --status", as the refusal of two arguments names them.
std::string listed(const std::vector<std::string_view>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // With four names, the second and third get ", " before them and the last, where i + 1 is 4,
    // gets " or ".
    if (i != 0) text += i + 1 == names.size() ? " or " : ", ";
    text += names[i];
  }
  return text;
}

// Matches the whole argument, case included, by either name. The result points into the program's
// table; null means no such option, not an error.
const ProgramOption* option_named(const ProgramUsage& usage, std::string_view argument) {
  for (const ProgramOption& option : usage.options) {
    if (argument == option.name || argument == option.short_name) return &option;
  }
  return nullptr;
}

bool asks_for_usage(std::string_view argument) {
  return argument == "--help" || argument == "-h" || argument == "/?";
}

Arguments answered(int status) { return {Arguments::Asked::answered, status, {}}; }

}  // namespace

std::string_view program_version() { return KORVALE_VERSION; }

Arguments read_arguments(const ProgramUsage& usage, std::span<const char* const> arguments, std::ostream& out,
                         std::ostream& err) {
  // A default Arguments is a run with no options set.
  if (arguments.empty()) return {};
  const std::string_view argument = arguments.front();
  if (arguments.size() == 1) {
    if (const ProgramOption* option = option_named(usage, argument)) {
      Arguments run;
      // The table says which member of RunOptions to set, so a new option needs no branch here.
      run.options.*(option->sets) = true;
      return run;
    }
    for (const ProgramOption& option : usage.options) {
      const std::string prefix = std::string(option.name) + "=";
      // Only the long name takes a value, and not an empty one: "--dry-run=" is as long as its
      // prefix of 10 characters, so it is passed over and ends up refused as unknown.
      if (option.value == nullptr || !argument.starts_with(prefix) || argument.size() == prefix.size())
        continue;
      Arguments run;
      run.options.*(option.sets) = true;
      run.options.*(option.value) = std::string(argument.substr(prefix.size()));
      return run;
    }
    if (argument == "--status") return {Arguments::Asked::status, exit_ok, {}};
    if (asks_for_usage(argument)) {
      print_usage(usage, out);
      return answered(exit_ok);
    }
    if (argument == "--version") {
      out << usage.name << ' ' << KORVALE_VERSION << '\n';
      return answered(exit_ok);
    }
    err << usage.name << ": unknown argument " << argument << '\n';
  } else {
    err << usage.name << ": one argument at most, " << listed(argument_names(usage)) << '\n';
  }
  // Both refusals come here: the reason is already on the first line, and a blank line parts it
  // from the usage.
  err << '\n';
  print_usage(usage, err);
  return answered(exit_fatal);
}

Arguments read_arguments(const ProgramUsage& usage, int argc, const char* const* argv) {
  const std::span<const char* const> arguments(argv, static_cast<std::size_t>(argc));
  // With argc 0 there is no program name to drop, and taking a subspan from 1 of an empty span
  // would be undefined.
  return read_arguments(usage, arguments.subspan(argc > 0 ? 1 : 0), std::cout, std::cerr);
}

}  // namespace korvale
