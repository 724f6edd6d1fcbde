#include "run.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "career.h"
#include "folder_check.h"
#include "paths.h"
#include "program.h"
#include "report.h"
#include "skins.h"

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

/// The closing screen of a run that ran its lines, and the run's exit status.
int show_outcome(System& system, const CampaignFiles& campaign, const CommandRunner& runner) {
  system.screen.banner(BannerForm::title_only);
  system.screen.blank_lines(2);
  return close_run(system, {"campnext",
                            [](Screen& screen) {
                              screen.print_line("  The next mission of the current campaign would run these lines:");
                              screen.blank_lines(1);
                            },
                            [&](Screen& screen) {
                              screen.set_colour(Colour::green);
                              if (any_failed(runner)) {
                                screen.print_line(
                                    "  The set-up of the next mission is incomplete: see the failed lines below.");
                              } else {
                                screen.print_line("  A new mission of the current campaign is now ready to be played");
                              }
                              screen.blank_lines(1);
                              print_pilot_status(screen, read_pilot_record(system.files, campaign));
                              screen.set_colour(Colour::green);
                              screen.print_line("  Close this window, run EAW, select the option 'LOAD CAMPAIGN'");
                              screen.print_line("  and select the corresponding campaign.");
                              screen.set_colour(Colour::light_grey);
                              screen.blank_lines(1);
                              screen.print_line(
                                  "  Warning : After completing the mission, DO NOT CLICK on 'Next Mission'");
                              screen.print_line("            on the room screen BUT QUIT the room and EAW. ");
                              screen.print_line("            Then, start this utility again. ");
                              screen.blank_lines(2);
                              return finish(screen, runner, rows_before_sign_off, "campnext");
                            }});
}

}  // namespace

int run(System& system) {
  Screen& screen = system.screen;
  ByteReader& files = system.files;
  Interpreter& interpreter = system.interpreter;
  screen.clear();
  // The save folder too: the campaign save is read through it.
  const Folders folders = read_usable_folders(files, interpreter.unsafe_characters(), SaveFolder::used);
  lock_simulator_folder(system, folders.simulator);
  const CampaignFiles campaign = campaign_files(folders);
  require_campaign(files, folders, campaign);
  screen.clear();

  const int player_type = read_player_type(files, campaign);

  const std::vector<Command> clearing{erase_command(folders.simulator + "P*.TPC"),
                                      erase_command(folders.simulator + "P*.3DZ")};
  std::vector<Command> every_shape = clearing;
  every_shape.push_back(skin_line_stand_in(folders));
  CommandRunner::check_lengths(every_shape);
  check_simulator_writable(system, folders.simulator);
  check_skin_plan(files, folders);

  CommandRunner runner(interpreter, [&] { screen.flush(); });
  open_run_log(system, folders.simulator, "campnext");
  {
    const PilotRecord pilot = read_pilot_record(files, campaign);
    system.log.sets_up("The campaign mission of " + display_date(pilot.month, pilot.day) + ", flown in a " +
                       pilot.aircraft);
  }
  system.log.watch(runner);
  system.log.changing(
      "The set-up was interrupted: the simulator folder is only partly set up.\n"
      "Run campnext again, or restore.");
  install_skins(system, folders, campaign, player_type, clearing, runner);
  return show_outcome(system, campaign, runner);
}

}  // namespace korvale::campnext
