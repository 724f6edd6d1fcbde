/*
 * Turns a pilot record into the coloured rows of the closing screen. Side, rank, month and day are
 * raw bytes from the files, so the lookups test them first and fall back to an empty or partial
 * text. print_report writes the rows in order, and the two public printers differ only in the gap
 * they pass.
 */
#include "campnext/report.h"

#include "console/console.h"

namespace korvale::campnext {

std::string_view rank_name(int side, int rank) {
  if (side < 1 || side > 3 || rank < 0 || rank >= static_cast<int>(rank_names.size())) return {};
  // Sides count from 1 and columns from 0: side 3 with rank 0 reads row 0, column 2, "Warrant
  // Officer".
  return rank_names[static_cast<std::size_t>(rank)][static_cast<std::size_t>(side - 1)];
}

std::string campaign_date_code(int month, int day) {
  std::string code = month == 4 ? "4" : month == 5 ? "5" : "";
  if (day >= 0 && day <= 30) code += std::to_string(day);
  return code;
}

std::string display_date(int month, int day) {
  std::string code = campaign_date_code(month, day);
  // A code without its month cannot match by accident: a bare day is at most 30, and the lowest
  // code in the table is 49.
  for (const CampaignDate& date : campaign_dates) {
    if (date.code == code) return std::string(date.display_date);
  }
  return code;
}

namespace {

/// The report's rows, with `gap` blank rows between the groups.
void print_report(Screen& screen, const PilotRecord& pilot, int gap) {
  auto label = [&](Colour colour, std::string_view text) {
    screen.set_colour(colour);
    screen.print(text);
    screen.set_colour(Colour::light_grey);
  };
  screen.blank_lines(gap);
  label(Colour::cyan, " RANK & NAME : ");
  screen.print(rank_name(pilot.side, pilot.rank));
  screen.print(" ");
  screen.print_line(pilot.pilot_name);
  screen.blank_lines(gap);
  label(Colour::cyan, " SQUADRON :    ");
  screen.print(pilot.squadron);
  screen.print(" equipped with ");
  screen.print_line(pilot.aircraft);
  screen.blank_lines(gap);
  label(Colour::red, "      Current location : ");
  screen.print_line(pilot.location);
  label(Colour::red, "      Current date :     ");
  screen.print_line(display_date(pilot.month, pilot.day));
  screen.blank_lines(2 * gap);
  screen.set_colour(Colour::light_grey);
}

}  // namespace

void print_pilot_status(Screen& screen, const PilotRecord& pilot) { print_report(screen, pilot, 1); }

// The closing screen for failed lines counts these as four rows when it works out the room left,
// so a row added to the report must be added there too.
void print_pilot_rows(Screen& screen, const PilotRecord& pilot) { print_report(screen, pilot, 0); }

}  // namespace korvale::campnext
