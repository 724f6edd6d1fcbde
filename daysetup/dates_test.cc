/*
 * Checks the table of days and its two lookups: sample rows, the numbering of all rows, texts that
 * must not match, and the edges of the Dunkirk window.
 */
#include "daysetup/dates.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace korvale::daysetup {
namespace {

TEST(Dates, ListedDaysGiveTheirCodeAndDisplayDate) {
  struct Case {
    const char* typed;
    const char* code;
    const char* display;
  };
  // The samples include the first and last rows, the step from 0F to 10, the change of month and
  // the odd suffixes such as "21th".
  const Case cases[] = {
      {"10/05/40", "01", "May 10th 1940"},  {"19/05/40", "0A", "May 19th 1940"},
      {"21/05/40", "0C", "May 21th 1940"},  {"25/05/40", "10", "May 25th 1940"},
      {"31/05/40", "16", "May 31th 1940"},  {"01/06/40", "17", "June 1st 1940"},
      {"02/06/40", "18", "June 2nd 1940"},  {"03/06/40", "19", "June 3rd 1940"},
      {"09/06/40", "1F", "June 9th 1940"},  {"10/06/40", "20", "June 10th 1940"},
      {"21/06/40", "2B", "June 21th 1940"}, {"22/06/40", "2C", "June 22th 1940"},
  };
  for (const Case& c : cases) {
    const Day* day = find_day(c.typed);
    ASSERT_NE(day, nullptr) << c.typed;
    EXPECT_EQ(day->day_code, c.code) << c.typed;
    EXPECT_EQ(day->display_date, c.display) << c.typed;
  }
}

TEST(Dates, RowsRunDayByDayWithHexadecimalCodes) {
  for (std::size_t row = 0; row < single_missions_days.size(); ++row) {
    char code[3];
    // The code is the row's number from 1 in two hexadecimal digits: row 44 gives "2C".
    std::snprintf(code, sizeof code, "%02X", static_cast<unsigned>(row + 1));
    EXPECT_EQ(single_missions_days[row].day_code, code) << "row " << row + 1;
  }
}

TEST(Dates, AnyOtherTextMatchesNoRow) {
  // "1/6/40" and " 10/05/40" name listed days but are spelt differently, so they fail as the days
  // just outside the table do.
  for (const char* typed :
       {"09/05/40", "23/06/40", "1/6/40", "10/5/40", "10-05-40", "10/05/1940", "", " 10/05/40", "32/05/40"}) {
    EXPECT_EQ(find_day(typed), nullptr) << typed;
  }
}

TEST(Dates, DunkirkWindow) {
  for (const char* inside :
       {"28/05/40", "29/05/40", "30/05/40", "31/05/40", "01/06/40", "02/06/40", "03/06/40"}) {
    EXPECT_TRUE(in_dunkirk_window(inside)) << inside;
  }
  // The days on either side of the window, then a day inside it written without its leading zero.
  for (const char* outside : {"27/05/40", "04/06/40", "1/06/40", ""})
    EXPECT_FALSE(in_dunkirk_window(outside)) << outside;
}

}  // namespace
}  // namespace korvale::daysetup
