#include "usage.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace korvale {
namespace {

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

struct Answer {
  std::optional<int> status;
  std::string out;
  std::string err;
};

Answer answer(std::vector<const char*> arguments) {
  std::ostringstream out, err;
  Answer result;
  result.status = answer_arguments(usage, arguments, out, err);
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
  EXPECT_TRUE(std::regex_match(result.out, std::regex("tryout [0-9]+(\\.[0-9]+)+\n"))) << result.out;
  EXPECT_EQ(result.err, "");
}

TEST(Usage, RowsFitTheScreen) {
  std::istringstream rows(answer({"--help"}).out);
  for (std::string row; std::getline(rows, row);) EXPECT_LE(row.size(), 80u) << row;
}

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
    EXPECT_EQ(result.err, std::string(c.first_line) + "\n\n" + expected_usage);
  }
}

// A program that takes --dry-run runs with it, says so in its usage, and
// names it among the arguments it takes; another refuses it.
TEST(Usage, DryRunIsARunForTheProgramsThatTakeIt) {
  constexpr ProgramUsage dry{.name = "tryout", .description = "Does one thing in the EAW folder.\n", .dry_run = true};
  for (const char* argument : {"--dry-run", "-n"}) {
    SCOPED_TRACE(argument);
    std::ostringstream out, err;
    const std::vector<const char*> arguments{argument};
    EXPECT_EQ(answer_arguments(dry, arguments, out, err), std::nullopt);
    EXPECT_EQ(out.str() + err.str(), "");
    const char* argv[] = {"tryout", argument, nullptr};
    EXPECT_TRUE(run_options(dry, 2, argv).dry_run);
    EXPECT_FALSE(run_options(usage, 2, argv).dry_run);
    EXPECT_EQ(answer(arguments).status, 2) << "a program without a dry run refuses it";
  }
  const char* alone[] = {"tryout", nullptr};
  EXPECT_FALSE(run_options(dry, 1, alone).dry_run);
  const char* twice[] = {"tryout", "-n", "-n", nullptr};
  EXPECT_FALSE(run_options(dry, 3, twice).dry_run);

  std::ostringstream out, err;
  const std::vector<const char*> help{"--help"};
  EXPECT_EQ(answer_arguments(dry, help, out, err), 0);
  const std::string text = out.str();
  EXPECT_EQ(text.substr(0, text.find('\n')), "Usage: tryout [--help | --version | --status | --dry-run]");
  EXPECT_NE(text.find("With --dry-run (or -n) it asks and draws the same"), std::string::npos) << text;
  std::istringstream rows(text);
  for (std::string row; std::getline(rows, row);) EXPECT_LE(row.size(), 80u) << row;
  const std::vector<const char*> extra{"-n", "x"};
  EXPECT_EQ(answer_arguments(dry, extra, out, err), 2);
  EXPECT_EQ(err.str().substr(0, err.str().find('\n')), "tryout: one argument at most, --help, --version, --status or --dry-run");
}

TEST(Usage, StatusIsAskedForOnlyAlone) {
  const char* alone[] = {"tryout", "--status", nullptr};
  EXPECT_TRUE(asks_for_status(2, alone));
  const char* with_more[] = {"tryout", "--status", "x", nullptr};
  EXPECT_FALSE(asks_for_status(3, with_more));
  const char* other[] = {"tryout", "--STATUS", nullptr};
  EXPECT_FALSE(asks_for_status(2, other));
  EXPECT_FALSE(asks_for_status(1, alone));
  // With another argument it is one too many.
  EXPECT_EQ(answer({"--status", "x"}).status, 2);
}

TEST(Usage, MainsArgumentsLeaveOutTheProgramName) {
  // The program's own name is not an argument: alone, it lets the program run.
  const char* argv[] = {"tryout", nullptr};
  EXPECT_EQ(answer_arguments(usage, 1, argv), std::nullopt);
  EXPECT_EQ(answer_arguments(usage, 0, argv), std::nullopt);
}

}  // namespace
}  // namespace korvale
