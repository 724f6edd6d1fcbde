#include "program.h"

#include <gtest/gtest.h>

#include "console.h"
#include "fake_terminal.h"
#include "fatal.h"

namespace korvale {
namespace {

// Every way a program ends, in a window that closes at exit and in one that
// stays: the closing screen, the status, and the keys the end takes.
TEST(RunInWindow, HoldsTheLastScreenOnceWhenTheWindowCloses) {
  struct Case {
    const char* name;
    std::function<int(Screen&)> body;
    const char* screen;  // what the body and the fatal handling draw
    int status;
    const char* held;  // what the hold adds below it
  };
  const Case cases[] = {
      {"closing screen",
       [](Screen& screen) {
         screen.print_line("  Check your six !");
         return exit_ok;
       },
       "  Check your six !$\n", exit_ok, " Hit any key to close this window$\n"},
      {"copies failed",
       [](Screen& screen) {
         screen.set_colour(Colour::red);
         screen.print_line("  COPY A B");
         return exit_commands_failed;
       },
       "{4}  COPY A B$\n", exit_commands_failed, "{7} Hit any key to close this window$\n"},
      {"quit at a question",
       [](Screen& screen) {
         screen.set_colour(Colour::yellow);
         screen.print("Q");
         return exit_ok;
       },
       "{14}Q", exit_ok, "$\n{7} Hit any key to close this window$\n"},
      {"input ended",
       [](Screen& screen) -> int {
         screen.print("? ");
         throw InputEnded{};
       },
       "? $\nInput ended, so the program stops here$\n", exit_fatal, " Hit any key to close this window$\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool closes : {false, true}) {
      SCOPED_TRACE(closes ? "window closes" : "window stays");
      testing::FakeTerminal terminal;
      terminal.type_keys("xy");
      Screen screen(terminal);
      EXPECT_EQ(run_in_window(screen, closes, [&] { return c.body(screen); }), c.status);
      EXPECT_EQ(terminal.transcript(), std::string(c.screen) + (closes ? c.held : ""));
      EXPECT_EQ(terminal.keys_left(), closes ? 1u : 2u);
    }
  }
}

TEST(RunInWindow, AFatalErrorWaitsForItsOwnKeyOnly) {
  for (const bool closes : {false, true}) {
    SCOPED_TRACE(closes ? "window closes" : "window stays");
    testing::FakeTerminal terminal;
    terminal.type_keys("xy");
    Screen screen(terminal);
    EXPECT_EQ(run_in_window(screen, closes, []() -> int { throw FatalError("Path not found"); }), exit_fatal);
    EXPECT_EQ(terminal.transcript(), "Path not found$\nHit any key to return to system$\n");
    EXPECT_EQ(terminal.keys_left(), 1u);
  }
}

TEST(RunInWindow, InputThatEndsAtTheHoldEndsIt) {
  testing::FakeTerminal terminal;
  Screen screen(terminal);
  EXPECT_EQ(run_in_window(screen, true, [] { return exit_ok; }), exit_ok);
  EXPECT_EQ(terminal.transcript(), " Hit any key to close this window$\n");
}

}  // namespace
}  // namespace korvale
