/*
 * Checks how command lines are spelled and how CommandRunner limits, runs and records them. The
 * line tests compare exact text, since an interpreter is handed that text. The runner tests use a
 * recording interpreter that is told which lines to fail, then compare the lines it received with
 * what the runner kept. Expected lines are mostly built with line() itself, so those tests rest on
 * the spelling tests before them.
 */
#include "commands/commands.h"

#include <gtest/gtest.h>

#include "base/fatal_error.h"
#include "doubles/recording_interpreter.h"
#include "support/expect_fatal.h"

namespace korvale {
namespace {

TEST(CommandLine, LinesAreBuiltFromTheirFragments) {
  EXPECT_EQ(erase_command("C:\\SIM\\P*.TPC").line(), "ERASE C:\\SIM\\P*.TPC");
  EXPECT_EQ(copy_command("C:\\ADD\\Dnames.str", "C:\\SIM\\Dnames.str").line(),
            "COPY C:\\ADD\\Dnames.str C:\\SIM\\Dnames.str");
  // The two blanks given as separator must come out unchanged.
  EXPECT_EQ(copy_command("C:\\ADD\\HURR\\3\\*.*", "C:\\SIM", "  ").line(),
            "COPY C:\\ADD\\HURR\\3\\*.*  C:\\SIM");
}

// Each special character has a row of its own. The first and last rows need no quotes: a wildcard,
// a backslash or a byte above 127 is not a reason to quote. The last expectation shows that each
// operand is judged alone, so only the source is quoted.
TEST(CommandLine, OperandsWithBlanksOrSpecialCharactersAreQuoted) {
  struct Case {
    const char* operand;
    const char* quoted;
  };
  const Case cases[] = {
      {"C:\\SIM\\*.flt", "C:\\SIM\\*.flt"}, {"C:\\My Games\\EAW\\*.flt", "\"C:\\My Games\\EAW\\*.flt\""},
      {"C:\\A&B\\x", "\"C:\\A&B\\x\""},     {"C:\\A|B", "\"C:\\A|B\""},
      {"C:\\<x>", "\"C:\\<x>\""},           {"C:\\A^B", "\"C:\\A^B\""},
      {"C:\\A\tB", "\"C:\\A\tB\""},         {"C:\\EAW,1\\x", "\"C:\\EAW,1\\x\""},
      {"C:\\A;B", "\"C:\\A;B\""},           {"C:\\A=B", "\"C:\\A=B\""},
      {"C:\\A+B", "\"C:\\A+B\""},           {"C:\\caf\xe9\\x", "C:\\caf\xe9\\x"},
  };
  for (const Case& c : cases) EXPECT_EQ(quoted_operand(c.operand), c.quoted) << c.operand;
  EXPECT_EQ(copy_command("C:\\My Add\\Common\\*.*", "C:\\EAW").line(),
            "COPY \"C:\\My Add\\Common\\*.*\" C:\\EAW");
}

TEST(CommandLine, FolderOperandDropsTheLastCharacter) {
  EXPECT_EQ(folder_operand("C:\\SIM\\"), "C:\\SIM");
  // The last character goes whatever it is, so a caller must pass a folder that ends in its
  // separator.
  EXPECT_EQ(folder_operand("C:\\SIM"), "C:\\SI");
  EXPECT_EQ(folder_operand(""), "");
}

TEST(CommandRunner, LineOf124RunsAndOf125IsFatal) {
  const Command fits = erase_command(std::string(118, 'a'));  // "ERASE " + 118 = 124
  const Command too_long = erase_command(std::string(119, 'a'));
  ASSERT_EQ(fits.line().size(), 124u);
  EXPECT_NO_THROW(CommandRunner::check_lengths(std::vector<Command>{fits}));
  const auto check_both = [&] { CommandRunner::check_lengths(std::vector<Command>{fits, too_long}); };
  // 6 for "ERASE " and 130 for the pattern make 136.
  const Command longer = erase_command(std::string(130, 'a'));
  // The longest line stands between the other two, so reporting either the first line over the
  // limit or the last one would give a wrong number.
  const auto check_all = [&] { CommandRunner::check_lengths(std::vector<Command>{fits, longer, too_long}); };
  const std::string advice = ".\n" + std::string(shorter_folders_advice());
  EXPECT_TRUE(testing::throws_fatal(check_both, "Illegal function call",
                                    "The folders in ListOR.fil are too long for a command line:\n"
                                    "the longest line would be 125 characters, and the limit is 124" +
                                        advice));
  EXPECT_TRUE(testing::throws_fatal(check_all, "Illegal function call",
                                    "The folders in ListOR.fil are too long for a command line:\n"
                                    "the longest line would be 136 characters, and the limit is 124" +
                                        advice))
      << "the longest line is named, not the first too long";
  // The advice fits the screen, a row of it on a row.
  for (std::string_view rest = shorter_folders_advice(); !rest.empty();) {
    // On the last row find() returns npos, and the minimum turns that into the length of what is
    // left.
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    EXPECT_LE(end, 79u) << rest.substr(0, end);
    // One more than the row is removed, to skip the '\n'. The last row has none, and
    // remove_prefix() must not go past the end, hence the minimum.
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  testing::RecordingInterpreter interpreter;
  CommandRunner runner(interpreter);
  runner.run(fits);
  // run() refuses the long line by itself, without check_lengths() being called first, and throws
  // before the interpreter is reached. That is why only the line that fits is recorded below.
  EXPECT_THROW(runner.run(too_long), FatalError);
  EXPECT_EQ(interpreter.lines, std::vector<std::string>{fits.line()});
}

TEST(CommandRunner, QuotesCountTowardsTheLimit) {
  const Command quoted = erase_command("a " + std::string(114, 'a'));  // 6 + 2 + 116 = 124
  EXPECT_NO_THROW(CommandRunner::check_lengths(std::vector<Command>{quoted}));
  // One more character gives 6 + 2 + 117 = 125. Without the two quotes it would be 123 and pass,
  // so this fails if the bare operand is measured.
  EXPECT_THROW(
      CommandRunner::check_lengths(std::vector<Command>{erase_command("a " + std::string(115, 'a'))}),
      FatalError);
}

TEST(CommandRunner, GoesOnAfterFailuresAndKeepsTheFailedCopiesAndErases) {
  testing::RecordingInterpreter interpreter;
  const Command copy_a = copy_command("A\\a", "S\\a");
  const Command erase_b = erase_command("S\\b");
  const Command copy_c = copy_command("A\\c", "S\\c");
  const Command erase_d = erase_command("S\\d");
  // One COPY and one ERASE fail, each followed by a line of its own kind that succeeds, so a line
  // put in the wrong list or a run that stops early shows up.
  interpreter.failing = {copy_a.line(), erase_b.line()};
  int flushes = 0;
  CommandRunner runner(interpreter, [&] { ++flushes; });
  for (const Command& line : {copy_a, erase_b, copy_c, erase_d}) runner.run(line);
  EXPECT_EQ(interpreter.lines,
            (std::vector<std::string>{copy_a.line(), erase_b.line(), copy_c.line(), erase_d.line()}));
  EXPECT_EQ(runner.failed_copies(), std::vector<std::string>{copy_a.line()});
  EXPECT_EQ(runner.failed_erases(), std::vector<std::string>{erase_b.line()});
  // The callback runs once per line, for failing lines as well.
  EXPECT_EQ(flushes, 4);
}

TEST(CommandRunner, TellsEveryLineAndKeepsTheReasonsOfTheFailedOnes) {
  testing::RecordingInterpreter interpreter;
  const Command copy_a = copy_command("A\\a", "S\\a");
  const Command erase_b = erase_command("S\\b");
  interpreter.failing = {erase_b.line()};
  // The reason is set for the whole interpreter, yet the COPY that succeeds must be told with an
  // empty one: the runner asks for a reason only when the status is not 0.
  interpreter.failing_reason = "Access denied";
  CommandRunner runner(interpreter);
  std::vector<std::string> told;
  runner.on_line_done([&](const Command& command, int status, const std::string& reason) {
    told.push_back(command.line() + " " + std::to_string(status) + " " + reason);
  });
  runner.run(copy_a);
  runner.run(erase_b);
  // The first entry ends in a blank because its reason is empty.
  EXPECT_EQ(told, (std::vector<std::string>{copy_a.line() + " 0 ", erase_b.line() + " 1 Access denied"}));
  ASSERT_EQ(runner.failures().size(), 1u);
  EXPECT_EQ(runner.failures()[0].command.line(), erase_b.line());
  EXPECT_EQ(runner.failures()[0].reason, "Access denied");
}

}  // namespace
}  // namespace korvale
