/*
 * Checks the lookups behind the pilot report, then the exact output of one full report. In the
 * transcript a row ends in $, and a colour change is a number in braces, such as {3} for cyan and
 * {7} for light grey.
 */
#include "campnext/report.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "doubles/fake_terminal.h"

namespace korvale::campnext {
namespace {

TEST(Report, RankNames) {
  EXPECT_EQ(rank_name(1, 3), "Hauptman");
  EXPECT_EQ(rank_name(2, 0), "Adjudant-Chef");
  EXPECT_EQ(rank_name(3, 6), "Group Captain");
  EXPECT_EQ(rank_name(2, 5), "Lieutenant-Colonel");
  // Each pair leaves the table by its side or its rank: side 4 is one past the last column, and
  // rank 7 one past the last row.
  for (auto [side, rank] : {std::pair{0, 1}, {4, 1}, {1, 7}, {3, 255}, {255, 0}}) {
    EXPECT_EQ(rank_name(side, rank), "") << side << "," << rank;
  }
}

TEST(Report, DisplayDates) {
  struct Case {
    int month, day;
    const char* shown;
  };
  // The two parts of a code drop out separately: 4 and 31 keep only the month, 6 and 0 only the
  // day, 0 and 31 neither.
  const Case cases[] = {
      {4, 9, "May 10th 1940"},
      {4, 20, "May 21th 1940"},
      {4, 30, "May 31th 1940"},
      {5, 0, "June 1st 1940"},
      {5, 1, "June 2nd 1940"},
      {5, 2, "June 3rd 1940"},
      {5, 27, "June 28th 1940"},
      {5, 28, "528"},
      {4, 8, "48"},
      {4, 31, "4"},
      {6, 0, "0"},
      {0, 31, ""},
      {0, 0, "0"},
      {5, 255, "5"},
  };
  for (const Case& c : cases) EXPECT_EQ(display_date(c.month, c.day), c.shown) << c.month << "/" << c.day;
}

TEST(Report, LongSquadronNameWrapsAtTheNextPiece) {
  testing::FakeTerminal terminal;
  Screen screen(terminal);
  PilotRecord pilot;
  pilot.side = 3;
  pilot.rank = 0;
  // The label takes 15 columns and this longest name 60. The 15 of " equipped with " would bring
  // the row to 90, past the window's 80, so that piece moves whole to the next row.
  pilot.squadron = std::string(60, 'S');
  pilot.aircraft = "Hurricane I";
  pilot.month = 5;
  pilot.day = 3;
  print_pilot_status(screen, pilot);
  EXPECT_EQ(terminal.transcript(),
            "$\n"
            "{3} RANK & NAME : {7}Warrant Officer $\n"
            "$\n"
            "{3} SQUADRON :    {7}" +
                std::string(60, 'S') +
                "$\n"
                " equipped with Hurricane I$\n"
                "$\n"
                "{4}      Current location : $\n"  // an empty location: the next label goes on in red
                "      Current date :     {7}June 4th 1940$\n"
                "$\n"
                "$\n");
}

}  // namespace
}  // namespace korvale::campnext
