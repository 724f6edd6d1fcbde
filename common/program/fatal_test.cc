/*
 * Runs small bodies through run_guarded on a fake terminal and compares the whole transcript, in
 * which "$\n" ends a row and a number in braces marks a change of colour. Keys are typed in
 * beforehand; with none left, a wait finds the input ended. Bodies that only throw spell out "->
 * int", since their return type would otherwise be deduced as void.
 */
#include "program/fatal.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "doubles/fake_terminal.h"
#include "program/program.h"

namespace korvale {
namespace {

TEST(Fatal, ShowsMessageAndCauseThenWaitsForAKey) {
  testing::FakeTerminal terminal;
  terminal.type_keys("xy");
  Screen screen(terminal);
  const int status = run_guarded(screen, [&]() -> int {
    screen.set_colour(Colour::red);
    // Leaves the column away from 0 and the colour red, so the message must first end this row and
    // return to light grey.
    screen.print("half a row");
    throw FatalError("Illegal function call", "The cause");
  });
  EXPECT_EQ(status, exit_fatal);
  EXPECT_EQ(terminal.transcript(),
            "{4}half a row$\n{7}Illegal function call$\nThe cause$\nHit any key to return to system$\n");
  EXPECT_EQ(terminal.keys_left(), 1u);  // one key, no more
}

TEST(Fatal, InputThatEndsAtTheWaitIsSaid) {
  testing::FakeTerminal terminal;
  Screen screen(terminal);
  EXPECT_EQ(run_guarded(screen, []() -> int { throw FatalError("Path not found"); }), exit_fatal);
  EXPECT_EQ(terminal.transcript(),
            "Path not found$\nHit any key to return to system$\nInput ended, so the program stops here$\n");
}

TEST(Fatal, InputThatEndsAtAQuestionStopsTheRun) {
  testing::FakeTerminal terminal;
  Screen screen(terminal);
  bool went_on = false;
  const int status = run_guarded(screen, [&] {
    screen.print("Side ? ");
    // No key was typed, so this wait throws InputEnded and the line after it is not reached.
    screen.hot_key_wait("FGB");
    went_on = true;
    return exit_ok;
  });
  EXPECT_EQ(status, exit_fatal);
  EXPECT_FALSE(went_on);
  EXPECT_EQ(terminal.transcript(), "Side ? $\nInput ended, so the program stops here$\n");
}

TEST(Fatal, NormalEndKeepsTheStatus) {
  testing::FakeTerminal terminal;
  Screen screen(terminal);
  EXPECT_EQ(run_guarded(screen, [] { return exit_commands_failed; }), exit_commands_failed);
  EXPECT_EQ(terminal.transcript(), "");
}

}  // namespace
}  // namespace korvale
