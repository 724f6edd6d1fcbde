/*
 * Drives a Screen over a fake terminal and compares the text it records. In that record "$" and a
 * line break end a row, and a number in braces is a colour, noted where the next text is written.
 * Keys and lines are queued before the call that reads them, and an empty queue counts as the end
 * of input. The rules for a typed line are also checked directly through line_item.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <string>

#include "doubles/fake_terminal.h"

namespace korvale {
namespace {

using testing::FakeTerminal;

std::string stars(int n) { return std::string(static_cast<std::size_t>(n), '*'); }

TEST(ScreenRows, TextThatDoesNotFitStartsANewRow) {
  FakeTerminal terminal;
  Screen screen(terminal);
  screen.print(std::string(70, 'a'));
  screen.print(std::string(11, 'b'));  // 11 > 10 left: a new row first
  // Goes on in the row of the b's at column 11, as there is room for it.
  screen.print("cc");
  screen.print_line();
  EXPECT_EQ(terminal.transcript(), std::string(70, 'a') + "$\n" + std::string(11, 'b') + "cc$\n");
}

TEST(ScreenRows, TextLongerThanARowGoesOnAfterColumn80) {
  FakeTerminal terminal;
  Screen screen(terminal);
  screen.print("ab");
  // 85 is more than the 78 columns left, so the text starts a new row first and then splits into
  // 80 and 5.
  screen.print_line(std::string(85, 'x'));
  EXPECT_EQ(terminal.transcript(), "ab$\n" + std::string(80, 'x') + "$\n" + std::string(5, 'x') + "$\n");
}

TEST(ScreenRows, RowFilledTo80ByALineEndHasNoEmptyRowAfterIt) {
  FakeTerminal terminal;
  Screen screen(terminal);
  screen.print(std::string(30, 'a'));
  screen.print_line(std::string(50, 'b'));  // exactly fills the room
  screen.print_line("next");
  EXPECT_EQ(terminal.transcript(), std::string(30, 'a') + std::string(50, 'b') + "$\nnext$\n");
}

TEST(ScreenRows, FullRowLeftOpenEndsBeforeTheNextText) {
  FakeTerminal terminal;
  Screen screen(terminal);
  screen.print(std::string(80, 'a'));
  // The row is full but still open, with no room left, so this text ends it first. Exactly one row
  // end may appear between the two.
  screen.print("b");
  screen.print_line();
  EXPECT_EQ(terminal.transcript(), std::string(80, 'a') + "$\nb$\n");
}

TEST(ScreenRows, ControlBytesFromFilesAreShownAsStandIns) {
  FakeTerminal terminal;
  Screen screen(terminal);
  screen.print_line(
      "Sq\x1b[2J\x07\x7f\x9d"
      "\xe9");
  // ESC, BEL, DEL and 0x9d each become one '?'. The "[2J" after ESC is plain text and stays, and
  // so does 0xe9, a letter in Windows-1252.
  EXPECT_EQ(terminal.transcript(), "Sq?[2J???\xe9$\n");
}

TEST(Banner, TitleAndSubtitleFormClearsTheScreenFirst) {
  FakeTerminal terminal;
  Screen screen(terminal);
  screen.print("old");
  screen.banner(BannerForm::title_and_subtitle);
  screen.print_line("after");
  const std::string star_row = "  " + stars(77) + " ";
  // The banner sets green (2) for the stars, light grey (7) for the title and red (4) for the
  // subtitle. Text printed afterwards must come out light grey, which "after" shows.
  EXPECT_EQ(terminal.transcript(),
            "old$\n{clear}\n"
            "$\n"
            "{2}" +
                star_row +
                "$\n"
                "  *****{7}    K O R V A L E   A D D O N                                    {2}  *****$\n"
                "  *****{4}                    SINGLE MISSIONS SETUP                        {2}  ***** $\n" +
                star_row + "$\n{7}after$\n");
}

TEST(Banner, TitleOnlyFormHasOnlyTheTitleRowInside) {
  FakeTerminal terminal;
  Screen screen(terminal);
  screen.banner(BannerForm::title_only);
  const std::string star_row = "  " + stars(77) + " ";
  // The final change to light grey is missing here because no text follows it.
  EXPECT_EQ(terminal.last_screen(),
            "$\n"
            "{2}" +
                star_row +
                "$\n"
                "  *****{7}    K O R V A L E   A D D O N                                    {2}  ***** $\n" +
                star_row + "$\n");
}

TEST(HotKeys, LineShowsLettersInYellowAndUpperCase) {
  FakeTerminal terminal;
  Screen screen(terminal);
  // One key is given in lower case and one in upper case; both must show in upper case, with light
  // grey back right after each.
  screen.hot_key_line({" Quit <", key("q"), ">, Abort <", key("A"), "> ? "});
  EXPECT_EQ(terminal.transcript(), " Quit <{14}Q{7}>, Abort <{14}A{7}> ? $\n");
}

TEST(HotKeys, WaitTakesEitherCaseAndIgnoresEverythingElse) {
  FakeTerminal terminal;
  terminal.type_keys("\r1xq ");
  terminal.press_extended('H');  // an arrow key
  terminal.press_extended('f');  // an extended key whose second byte is a letter
  terminal.type_keys("f");
  Screen screen(terminal);
  EXPECT_EQ(screen.hot_key_wait("FGB"), 'F');
  // The keys that were no answer are used up too, and do not wait for a later read.
  EXPECT_EQ(terminal.keys_left(), 0u);
  EXPECT_EQ(terminal.transcript(), "");  // nothing echoed
}

TEST(HotKeys, WaitAtEndOfInputThrows) {
  FakeTerminal terminal;
  // Neither key is among the letters, so the wait passes over both and meets the end of input on
  // its third read.
  terminal.type_keys("xy");
  Screen screen(terminal);
  EXPECT_THROW(screen.hot_key_wait("QAC"), InputEnded);
}

TEST(LineInput, ItemOfATypedLine) {
  struct Case {
    const char* typed;
    std::optional<std::string> item;
  };
  // Blanks are trimmed around an item but kept inside quotes. A quote left open takes the rest of
  // the line, comma included, while anything but blanks after a closing quote refuses the line.
  const Case cases[] = {
      {"10/05/40", "10/05/40"},
      {"   10/05/40   ", "10/05/40"},
      {"\t 10/05/40\t", "10/05/40"},
      {"\"10/05/40\"", "10/05/40"},
      {"  \" 10/05 \"  ", " 10/05 "},
      {"\"a,b", "a,b"},
      {"", ""},
      {"   ", ""},
      {"10/05,40", std::nullopt},
      {"10/05/40,", std::nullopt},
      {"\"10/05/40\"x", std::nullopt},
      {"\"10/05/40\" ,", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(line_item(c.typed), c.item) << "typed: [" << c.typed << "]";
}

TEST(LineInput, RefusedLineIsAskedAgain) {
  FakeTerminal terminal;
  terminal.type_line("12,05");
  terminal.type_line(" 12/05/40 ");
  Screen screen(terminal);
  EXPECT_EQ(screen.line_input(" Date "), "12/05/40");
  // The typed text appears as entered, blanks included, though the returned item is trimmed. The
  // prompt is printed again in full after the refusal.
  EXPECT_EQ(terminal.transcript(), " Date ? 12,05$\nRedo from start$\n Date ?  12/05/40 $\n");
  EXPECT_EQ(screen.column(), 0);
}

TEST(LineInput, EndOfInputThrows) {
  FakeTerminal terminal;
  Screen screen(terminal);
  EXPECT_THROW(screen.line_input("Date "), InputEnded);
}

TEST(SignOff, OneRowAfterTheBlankLines) {
  FakeTerminal terminal;
  Screen screen(terminal);
  screen.set_colour(Colour::red);
  screen.print("x");
  screen.sign_off(2);
  // The first of the two blank lines ends the row of "x", so just one empty row follows. The three
  // texts of the sign-off then share a row.
  EXPECT_EQ(terminal.transcript(),
            "{4}x$\n$\n{7}  Check your six !     _________________________       Orvandel$\n");
}

}  // namespace
}  // namespace korvale
