/*
 * Looks a typed date up by its exact text, without trimming or parsing; the pointer returned leads
 * into the constant table and stays valid throughout the program.
 */
#include "daysetup/dates.h"

#include <algorithm>

namespace korvale::daysetup {

const Day* find_day(std::string_view date_text) {
  const auto found = std::find_if(single_missions_days.begin(), single_missions_days.end(),
                                  [&](const Day& day) { return day.date_text == date_text; });
  return found == single_missions_days.end() ? nullptr : &*found;
}

bool in_dunkirk_window(std::string_view date_text) {
  const Day* day = find_day(date_text);
  return day != nullptr && day->dunkirk;
}

}  // namespace korvale::daysetup
