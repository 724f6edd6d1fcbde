#include "dates.h"

#include <algorithm>

namespace korvale::daysetup {

namespace {

constexpr std::array<std::string_view, 7> dunkirk_window{
    "28/05/40", "29/05/40", "30/05/40", "31/05/40", "01/06/40", "02/06/40", "03/06/40",
};

}  // namespace

const Day* find_day(std::string_view date_text) {
  const auto found = std::find_if(single_missions_days.begin(), single_missions_days.end(),
                                  [&](const Day& day) { return day.date_text == date_text; });
  return found == single_missions_days.end() ? nullptr : &*found;
}

bool in_dunkirk_window(std::string_view date_text) {
  return std::find(dunkirk_window.begin(), dunkirk_window.end(), date_text) != dunkirk_window.end();
}

}  // namespace korvale::daysetup
