#include "campnext/run.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "addon/paths.h"
#include "addon/skins.h"
#include "campnext/career.h"
#include "campnext/report.h"
#include "program/folder_check.h"
#include "program/program.h"

namespace korvale::campnext {

namespace {

// The blank rows before the sign-off on the closing screen.
constexpr int rows_before_sign_off = 1;

/// Every type code that names a skin folder.
constexpr std::array<int, skin_folder_table.size()> campaign_skin_codes = [] {
  std::array<int, skin_folder_table.size()> codes{};
  for (std::size_t i = 0; i < codes.size(); ++i) codes[i] = skin_folder_table[i].type_code;
  return codes;
}();

/// Runs the two erases and a copy of a skin set for every aircraft type of
/// the skin plan: the templates' set for the player's own type, a drawn one
/// for each other type.
void install_skins(System& system, const Folders& folders, const CampaignFiles& campaign, int player_type,
                   const std::vector<Command>& clearing, CommandRunner& runner) {
  ByteReader& files = system.files;
  for (const Command& line : clearing) runner.run(line);
  SetPicker picker(system.clock);
  walk_skin_plan(
      files, folders, campaign_skin_codes,
      [&](const SkinPlanRecord& record) -> std::optional<int> {
        // Read afresh for every record and never kept: every copy may
        // change files, so each record sees the list file as it stands when
        // the record is reached.
        const std::string career_template = read_career_template(files, campaign);
        if (record.set_count == 0) return std::nullopt;
        if (record.type_code == player_type) return own_type_set_number(career_template);
        return picker.pick_set(record.set_count);
      },
      runner);
}

/// The closing screen of a run in which lines failed, below the banner: it
/// fits the window with its headline and the pilot's rows, and says nothing
/// of running EAW, since the mission is not ready.
int show_incomplete(System& system, const CampaignFiles& campaign, const CommandRunner& runner) {
  Screen& screen = system.screen;
  screen.set_colour(Colour::green);
  screen.print_line("  The set-up of the next mission is incomplete: see the failed lines below.");
  screen.set_colour(Colour::light_grey);
  screen.blank_lines(1);
  print_pilot_rows(screen, read_pilot_record(system.files, campaign));
  screen.blank_lines(1);
  // The banner (a blank row and three of stars) and the blanks below it, the
  // headline, the pilot's rows; the advice and the sign-off below the failed
  // lines.
  constexpr int rows_above = 4 + 2 + 2 + 4 + 1;
  constexpr int rows_below = 1 + rows_before_sign_off + 1;
  return finish(screen, runner, rows_before_sign_off, "campnext", screen_rows - 1 - rows_above - rows_below);
}

/// The closing screen of a run that ran its lines, and the run's exit status.
int show_outcome(System& system, const CampaignFiles& campaign, const CommandRunner& runner,
                 const std::optional<ListingPlace>& listing) {
  system.screen.banner(BannerForm::title_only);
  system.screen.blank_lines(2);
  return close_run(
      system,
      {"campnext",
       [](Screen& screen) {
         screen.print_line("  A dry run of the next mission of the current campaign:");
         screen.blank_lines(1);
       },
       [&](Screen& screen) {
         if (any_failed(runner)) return show_incomplete(system, campaign, runner);
         screen.set_colour(Colour::green);
         screen.print_line("  A new mission of the current campaign is now ready to be played");
         screen.blank_lines(1);
         print_pilot_status(screen, read_pilot_record(system.files, campaign));
         screen.set_colour(Colour::green);
         screen.print_line("  Close this window, run EAW, select the option 'LOAD CAMPAIGN'");
         screen.print_line("  and select the corresponding campaign.");
         screen.set_colour(Colour::light_grey);
         screen.blank_lines(1);
         screen.print_line("  Warning : After completing the mission, DO NOT CLICK on 'Next Mission'");
         screen.print_line("            on the room screen BUT QUIT the room and EAW. ");
         screen.print_line("            Then, start this utility again. ");
         screen.blank_lines(2);
         return finish(screen, runner, rows_before_sign_off, "campnext");
       },
       listing, true});
}

/// What a run reads and checks before its first line: the campaign, the
/// player's aircraft type and the lines that clear the old skins.
struct Mission {
  CampaignFiles campaign;
  int player_type = 0;
  std::vector<Command> clearing;
};

/// What can stop the run, checked before anything changes: the campaign
/// files are there, the lines fit, the simulator folder takes new files and
/// the skin plan can be read.
Mission check_mission(System& system, const Started& started) {
  const Folders& folders = started.folders;
  Mission mission;
  mission.campaign = campaign_files(folders);
  require_campaign(system.files, folders, mission.campaign);
  system.screen.clear();

  mission.player_type = read_player_type(system.files, mission.campaign);

  mission.clearing = {erase_command(folders.simulator + "P*.TPC"),
                      erase_command(folders.simulator + "P*.3DZ")};
  std::vector<Command> every_shape = mission.clearing;
  every_shape.push_back(skin_line_stand_in(folders));
  CommandRunner::check_lengths(every_shape);
  check_simulator_writable(system, started);
  check_skin_plan(system.files, folders);
  return mission;
}

}  // namespace

int run(System& system) {
  ByteReader& files = system.files;
  Mission mission;
  const Started started = start_run(
      system, {// The save folder too: the campaign save is read through it.
               .save_folder = SaveFolder::used,
               .before_questions = [&](const Started& start) { mission = check_mission(system, start); }});
  const Folders& folders = started.folders;
  const CampaignFiles& campaign = mission.campaign;

  CommandRunner runner =
      begin_changes(system, started,
                    {"campnext",
                     [&] {
                       const PilotRecord pilot = read_pilot_record(files, campaign);
                       return "The campaign mission of " + display_date(pilot.month, pilot.day) +
                              ", flown in a " + pilot.aircraft;
                     },
                     {},
                     "The set-up was interrupted: the simulator folder is only partly set up.\n"
                     "Run campnext again, or restore."});
  install_skins(system, folders, campaign, mission.player_type, mission.clearing, runner);
  return show_outcome(system, campaign, runner, started.listing);
}

}  // namespace korvale::campnext
