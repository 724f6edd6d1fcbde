#pragma once

// The days that single missions can be set up for, 10 May to 22 June 1940.

#include <array>
#include <string_view>

namespace korvale::daysetup {

struct Day {
  std::string_view date_text;     // as the user types it, DD/MM/YY
  std::string_view display_date;  // as the screens show it
  std::string_view day_code;      // names the front-line file "Frntli" + code + ".dat"
  bool dunkirk = false;           // a day of the Dunkirk evacuation
};

// The suffixes are the add-on's own ("May 21th 1940"): its files and screens use them.
inline constexpr std::array<Day, 44> single_missions_days{{
    {"10/05/40", "May 10th 1940", "01", false},  {"11/05/40", "May 11th 1940", "02", false},
    {"12/05/40", "May 12th 1940", "03", false},  {"13/05/40", "May 13th 1940", "04", false},
    {"14/05/40", "May 14th 1940", "05", false},  {"15/05/40", "May 15th 1940", "06", false},
    {"16/05/40", "May 16th 1940", "07", false},  {"17/05/40", "May 17th 1940", "08", false},
    {"18/05/40", "May 18th 1940", "09", false},  {"19/05/40", "May 19th 1940", "0A", false},
    {"20/05/40", "May 20th 1940", "0B", false},  {"21/05/40", "May 21th 1940", "0C", false},
    {"22/05/40", "May 22th 1940", "0D", false},  {"23/05/40", "May 23th 1940", "0E", false},
    {"24/05/40", "May 24th 1940", "0F", false},  {"25/05/40", "May 25th 1940", "10", false},
    {"26/05/40", "May 26th 1940", "11", false},  {"27/05/40", "May 27th 1940", "12", false},
    {"28/05/40", "May 28th 1940", "13", true},   {"29/05/40", "May 29th 1940", "14", true},
    {"30/05/40", "May 30th 1940", "15", true},   {"31/05/40", "May 31th 1940", "16", true},
    {"01/06/40", "June 1st 1940", "17", true},   {"02/06/40", "June 2nd 1940", "18", true},
    {"03/06/40", "June 3rd 1940", "19", true},   {"04/06/40", "June 4th 1940", "1A", false},
    {"05/06/40", "June 5th 1940", "1B", false},  {"06/06/40", "June 6th 1940", "1C", false},
    {"07/06/40", "June 7th 1940", "1D", false},  {"08/06/40", "June 8th 1940", "1E", false},
    {"09/06/40", "June 9th 1940", "1F", false},  {"10/06/40", "June 10th 1940", "20", false},
    {"11/06/40", "June 11th 1940", "21", false}, {"12/06/40", "June 12th 1940", "22", false},
    {"13/06/40", "June 13th 1940", "23", false}, {"14/06/40", "June 14th 1940", "24", false},
    {"15/06/40", "June 15th 1940", "25", false}, {"16/06/40", "June 16th 1940", "26", false},
    {"17/06/40", "June 17th 1940", "27", false}, {"18/06/40", "June 18th 1940", "28", false},
    {"19/06/40", "June 19th 1940", "29", false}, {"20/06/40", "June 20th 1940", "2A", false},
    {"21/06/40", "June 21th 1940", "2B", false}, {"22/06/40", "June 22th 1940", "2C", false},
}};

/// The row whose date text equals the typed text exactly; nullptr for any other text.
const Day* find_day(std::string_view date_text);

/// The seven days of the Dunkirk evacuation, 28/05/40 to 03/06/40.
bool in_dunkirk_window(std::string_view date_text);

}  // namespace korvale::daysetup
