/*
 * Checks what read_arguments returns and what it prints on each of its two streams. Most tests go
 * through answer(), which gives it string streams and gathers the outcome in one Answer. The
 * shared program has no options of its own; tests that need --dry-run or the rows on command lines
 * build another ProgramUsage and pass it along. The last test calls the form for main, which
 * writes to the real standard streams, and so looks only at what was asked.
 */
#include "program/usage.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace korvale {
namespace {

// Options, commands and the meaning of status 1 keep their defaults, so the expected text below
// has no option rows and shows the default row for status 1.
constexpr ProgramUsage usage{"tryout",
                             "Does one thing in the EAW folder.\n"
                             "\n"
                             "It erases Old*.dat there.\n"};

// The whole usage of `usage`, row for row.
constexpr const char* expected_usage =
    "Usage: tryout [--help | --version | --status]\n"
    "\n"
    "Does one thing in the EAW folder.\n"
    "\n"
    "It erases Old*.dat there.\n"
    "\n"
    "With --status it tells what is set up in the EAW folder, by which program and\n"
    "when, whether that run finished, and the last runs from the run log, runs.log\n"
    "in \"Korvale originals\". It changes nothing and asks nothing.\n"
    "\n"
    "Run it from the add-on folder, beside ListOR.fil: that file tells where the\n"
    "EAW folder, its campaign saves and the add-on are.\n"
    "\n"
    "Exit status:\n"
    "  0  all went well\n"
    "  1  one or more command lines failed (listed in red at the end)\n"
    "  2  it stopped on an error, or its input ended\n"
    "\n"
    "More in README-linux.txt, or README-windows.txt on Windows, beside the programs.\n";

// One call's outcome. The status is also empty for --status, since that is left to the program to
// answer; tests that must tell it from a run look at read.asked.
struct Answer {
  /// The status of an answered argument; std::nullopt when the program runs.
  std::optional<int> status;
  std::string out;
  std::string err;
  // The whole result, for tests that look at what was asked or at the options of the run.
  Arguments read;
};

// Takes a vector so that a test can write its arguments as a braced list, an empty one included.
Answer answer(std::vector<const char*> arguments, const ProgramUsage& of = usage) {
  std::ostringstream out, err;
  Answer result;
  result.read = read_arguments(of, arguments, out, err);
  // Copied only when answered: the status of a run is 0 by default and would look like a success
  // already printed.
  if (result.read.asked == Arguments::Asked::answered) result.status = result.read.status;
  result.out = out.str();
  result.err = err.str();
  return result;
}

TEST(Usage, NoArgumentsLetTheProgramRun) {
  const Answer result = answer({});
  EXPECT_EQ(result.status, std::nullopt);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
}

// The usage that was asked for goes to standard output with status 0; the same text after a
// refusal goes to the error stream with status 2.
TEST(Usage, EveryFormOfHelpPrintsTheUsageAndSucceeds) {
  for (const char* argument : {"--help", "-h", "/?"}) {
    SCOPED_TRACE(argument);
    const Answer result = answer({argument});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, expected_usage);
    EXPECT_EQ(result.err, "");
  }
}

TEST(Usage, VersionIsTheNameAndTheProjectVersion) {
  const Answer result = answer({"--version"});
  EXPECT_EQ(result.status, 0);
  // The match must cover the whole output, the newline included. Any numbers pass as long as there
  // are at least two parts, such as 1.2, so a new version does not break the test.
  EXPECT_TRUE(std::regex_match(result.out, std::regex("tryout [0-9]+(\\.[0-9]+)+\n"))) << result.out;
  EXPECT_EQ(result.err, "");
}

TEST(Usage, RowsFitTheScreen) {
  std::istringstream rows(answer({"--help"}).out);
  // getline drops the newline, so the 80 columns are counted without it.
  for (std::string row; std::getline(rows, row);) EXPECT_LE(row.size(), 80u) << row;
}

// The single arguments are near misses of known names: matching is exact and heeds case, and a
// built-in name such as --version takes no value. The pairs are refused for their number alone,
// before either argument is looked at, so even two valid ones fail.
TEST(Usage, AnyOtherArgumentGetsTheUsageOnStandardErrorAndStatus2) {
  struct Case {
    std::vector<const char*> arguments;
    const char* first_line;
  };
  const Case cases[] = {
      {{"--HELP"}, "tryout: unknown argument --HELP"},
      {{"-help"}, "tryout: unknown argument -help"},
      {{"help"}, "tryout: unknown argument help"},
      {{"/h"}, "tryout: unknown argument /h"},
      {{"-?"}, "tryout: unknown argument -?"},
      {{"-v"}, "tryout: unknown argument -v"},
      {{"--version=1"}, "tryout: unknown argument --version=1"},
      {{""}, "tryout: unknown argument "},
      {{"--help", "--version"}, "tryout: one argument at most, --help, --version or --status"},
      {{"--help", "extra"}, "tryout: one argument at most, --help, --version or --status"},
      {{"12/05/40", "F"}, "tryout: one argument at most, --help, --version or --status"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first_line);
    const Answer result = answer(c.arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    // Comparing the whole error text also pins the blank line between the reason and the usage.
    EXPECT_EQ(result.err, std::string(c.first_line) + "\n\n" + expected_usage);
  }
}

// A program that takes --dry-run runs with it, says so in its usage, and
// names it among the arguments it takes; another refuses it.
TEST(Usage, DryRunIsARunForTheProgramsThatTakeIt) {
  // The same name as the shared program, but with the option table of the set-ups; the two differ
  // in whether --dry-run is known.
  constexpr ProgramUsage dry{
      .name = "tryout", .description = "Does one thing in the EAW folder.\n", .options = set_up_options};
  for (const char* argument : {"--dry-run", "-n"}) {
    SCOPED_TRACE(argument);
    const Answer result = answer({argument}, dry);
    EXPECT_EQ(result.read.asked, Arguments::Asked::run);
    EXPECT_TRUE(result.read.options.dry_run);
    // Joining the two streams checks in one go that both stayed empty.
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_EQ(answer({argument}).status, 2) << "a program without a dry run refuses it";
  }
  // The option is off unless it is asked for.
  EXPECT_FALSE(answer({}, dry).read.options.dry_run);
  // The same option twice is still two arguments, one too many.
  EXPECT_EQ(answer({"-n", "-n"}, dry).status, 2);
  // --dry-run=FILE names the file of the full listing; a plain one names none.
  const Answer to_file = answer({"--dry-run=/tmp/listing.txt"}, dry);
  EXPECT_EQ(to_file.read.asked, Arguments::Asked::run);
  EXPECT_TRUE(to_file.read.options.dry_run);
  EXPECT_EQ(to_file.read.options.listing, "/tmp/listing.txt");
  EXPECT_EQ(answer({"--dry-run"}, dry).read.options.listing, "");
  // The first has an empty value, the second gives a value to the short name, and the third is
  // neither the name itself nor the name followed by "=".
  for (const char* refused : {"--dry-run=", "-n=x", "--dry-runx"}) {
    SCOPED_TRACE(refused);
    EXPECT_EQ(answer({refused}, dry).status, 2);
  }
  EXPECT_EQ(answer({"--dry-run=x"}).status, 2) << "a program without a dry run refuses it";

  const Answer help = answer({"--help"}, dry);
  EXPECT_EQ(help.status, 0);
  const std::string& text = help.out;
  // The usage line lists the option by its long name only, after the built-in ones.
  EXPECT_EQ(text.substr(0, text.find('\n')), "Usage: tryout [--help | --version | --status | --dry-run]");
  EXPECT_NE(text.find("With --dry-run (or -n) it asks and draws the same"), std::string::npos) << text;
  std::istringstream rows(text);
  for (std::string row; std::getline(rows, row);) EXPECT_LE(row.size(), 80u) << row;
  const Answer extra = answer({"-n", "x"}, dry);
  EXPECT_EQ(extra.status, 2);
  // With a fourth name the commas reach one further and "or" moves to the new last name.
  EXPECT_EQ(extra.err.substr(0, extra.err.find('\n')),
            "tryout: one argument at most, --help, --version, --status or --dry-run");
}

// A set-up's usage says what carries out its lines and names the setting
// that hands them to the command interpreter; a program without lines says
// nothing of it.
TEST(Usage, TheSetUpsNameTheSettingForTheCommandInterpreter) {
  constexpr ProgramUsage set_up{.name = "tryout",
                                .description = "Does one thing in the EAW folder.\n",
                                .options = set_up_options,
                                .commands = set_up_commands};
  const std::string text = answer({"--help"}, set_up).out;
  const std::size_t rows = text.find(set_up_commands);
  // An assertion that ends the test, since the comparison of positions below means nothing unless
  // the rows were found.
  ASSERT_NE(rows, std::string::npos) << text;
  EXPECT_NE(text.find("KORVALE_USE_COMSPEC=1"), std::string::npos);
  // Pins the order in print_usage, which writes the rows on command lines ahead of those of the
  // options.
  EXPECT_LT(rows, text.find("With --dry-run")) << "before the options";
  std::istringstream lines(text);
  for (std::string row; std::getline(lines, row);) EXPECT_LE(row.size(), 80u) << row;
  // The shared program has no rows on command lines, so its usage must not name the setting.
  EXPECT_EQ(answer({"--help"}).out.find("KORVALE_USE_COMSPEC"), std::string::npos);
}

// Reading the argument only reports the request: nothing is printed here, because the program
// shows the status itself.
TEST(Usage, StatusIsAskedForOnlyAlone) {
  EXPECT_EQ(answer({"--status"}).read.asked, Arguments::Asked::status);
  EXPECT_EQ(answer({"--status"}).out + answer({"--status"}).err, "");
  EXPECT_EQ(answer({"--STATUS"}).status, 2);
  // With another argument it is one too many.
  EXPECT_EQ(answer({"--status", "x"}).status, 2);
}

TEST(Usage, MainsArgumentsLeaveOutTheProgramName) {
  // The program's own name is not an argument: alone, it lets the program run.
  const char* argv[] = {"tryout", nullptr};
  // An argc of 1 leaves nothing after the name; the next line covers an argc of 0, where there is
  // not even a name.
  EXPECT_EQ(read_arguments(usage, 1, argv).asked, Arguments::Asked::run);
  EXPECT_EQ(read_arguments(usage, 0, argv).asked, Arguments::Asked::run);
  const char* status[] = {"tryout", "--status", nullptr};
  // Of the two strings only the second is read as an argument; were the name counted too, this
  // would be refused as one too many.
  EXPECT_EQ(read_arguments(usage, 2, status).asked, Arguments::Asked::status);
}

}  // namespace
}  // namespace korvale
