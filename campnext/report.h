#pragma once

// The pilot status report on campnext's closing screen.

#include <array>
#include <string>
#include <string_view>

#include "campnext/career.h"

namespace korvale {
class Screen;
}

namespace korvale::campnext {

/// Rank names by pilot rank (row) and side code 1 to 3 (column).
inline constexpr std::array<std::array<std::string_view, 3>, 7> rank_names{{
    {"Stabsfeldwebel", "Adjudant-Chef", "Warrant Officer"},
    {"Leutnant", "Sous-Lieutenant", "Pilot Officer"},
    {"Oberleutnant", "Lieutenant", "Flying Officer"},
    {"Hauptman", "Capitaine", "Flight Lieutenant"},
    {"Major", "Commandant", "Squadron Leader"},
    {"Oberstleutnant", "Lieutenant-Colonel", "Wing Commander"},
    {"Oberst", "Colonel", "Group Captain"},
}};

struct CampaignDate {
  std::string_view code;          // month byte then day byte, in decimal: "49" is May 10th
  std::string_view display_date;  // with the add-on's own suffixes ("May 21th 1940")
};

inline constexpr std::array<CampaignDate, 50> campaign_dates{{
    {"49", "May 10th 1940"},   {"410", "May 11th 1940"},  {"411", "May 12th 1940"},
    {"412", "May 13th 1940"},  {"413", "May 14th 1940"},  {"414", "May 15th 1940"},
    {"415", "May 16th 1940"},  {"416", "May 17th 1940"},  {"417", "May 18th 1940"},
    {"418", "May 19th 1940"},  {"419", "May 20th 1940"},  {"420", "May 21th 1940"},
    {"421", "May 22th 1940"},  {"422", "May 23th 1940"},  {"423", "May 24th 1940"},
    {"424", "May 25th 1940"},  {"425", "May 26th 1940"},  {"426", "May 27th 1940"},
    {"427", "May 28th 1940"},  {"428", "May 29th 1940"},  {"429", "May 30th 1940"},
    {"430", "May 31th 1940"},  {"50", "June 1st 1940"},   {"51", "June 2nd 1940"},
    {"52", "June 3rd 1940"},   {"53", "June 4th 1940"},   {"54", "June 5th 1940"},
    {"55", "June 6th 1940"},   {"56", "June 7th 1940"},   {"57", "June 8th 1940"},
    {"58", "June 9th 1940"},   {"59", "June 10th 1940"},  {"510", "June 11th 1940"},
    {"511", "June 12th 1940"}, {"512", "June 13th 1940"}, {"513", "June 14th 1940"},
    {"514", "June 15th 1940"}, {"515", "June 16th 1940"}, {"516", "June 17th 1940"},
    {"517", "June 18th 1940"}, {"518", "June 19th 1940"}, {"519", "June 20th 1940"},
    {"520", "June 21th 1940"}, {"521", "June 22th 1940"}, {"522", "June 23th 1940"},
    {"523", "June 24th 1940"}, {"524", "June 25th 1940"}, {"525", "June 26th 1940"},
    {"526", "June 27th 1940"}, {"527", "June 28th 1940"},
}};

/// The rank name, or the empty text for a side or rank outside the table.
std::string_view rank_name(int side, int rank);

/// "4" or "5" for the month bytes of May and June, then the day byte in
/// decimal when it lies from 0 to 30; each part empty otherwise.
std::string campaign_date_code(int month, int day);

/// The display date of the code, or the code itself when no entry has it.
std::string display_date(int month, int day);

/// Prints the report and leaves light grey set.
void print_pilot_status(Screen& screen, const PilotRecord& pilot);

/// The report's four rows without the blank rows between them, for a
/// closing screen that must leave room for failed lines; light grey after.
void print_pilot_rows(Screen& screen, const PilotRecord& pilot);

}  // namespace korvale::campnext
