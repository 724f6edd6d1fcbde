#include "run.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "career.h"
#include "fatal.h"
#include "paths.h"
#include "program.h"
#include "report.h"
#include "skins.h"

namespace korvale::campnext {

namespace {

/// Every type code that names a skin folder.
constexpr std::array<int, skin_folder_table.size()> campaign_skin_codes = [] {
  std::array<int, skin_folder_table.size()> codes{};
  for (std::size_t i = 0; i < codes.size(); ++i) codes[i] = skin_folder_table[i].type_code;
  return codes;
}();

}  // namespace

int run(Screen& screen, Interpreter& interpreter, Clock& clock) {
  screen.clear();
  Folders folders = read_path_block();
  folders.simulator = usable_folder(folders.simulator, "simulator folder");
  folders.save = usable_folder(folders.save, "save folder");
  folders.addon = usable_folder(folders.addon, "add-on folder");
  const CampaignFiles files = campaign_files(folders);
  screen.clear();

  const int player_type = read_player_type(files);

  const std::vector<Command> clearing{erase_command(folders.simulator + "P*.TPC"),
                                      erase_command(folders.simulator + "P*.3DZ")};
  std::vector<Command> every_shape = clearing;
  every_shape.push_back(install_command(folders, "P38H", 1));  // every skin line has this length
  CommandRunner::check_lengths(every_shape);

  CommandRunner runner(interpreter, [&] { screen.flush(); });
  for (const Command& line : clearing) runner.run(line);
  SetPicker picker(clock);
  walk_skin_plan(
      folders, campaign_skin_codes,
      [&](const SkinPlanRecord& record) -> std::optional<int> {
        const std::string career_template = read_career_template(files);
        if (record.set_count == 0) return std::nullopt;
        if (record.type_code == player_type) return own_type_set_number(career_template);
        return picker.pick_set(record.set_count);
      },
      runner);

  screen.banner(BannerForm::campnext);
  screen.blank_lines(2);
  screen.set_colour(green);
  screen.print_line("  A new mission of the current campaign is now ready to be played");
  screen.blank_lines(1);
  print_pilot_status(screen, read_pilot_record(files));
  screen.set_colour(green);
  screen.print_line("  Close this window, run EAW, select the option 'LOAD CAMPAIGN'");
  screen.print_line("  and select the corresponding campaign.");
  screen.set_colour(light_grey);
  screen.blank_lines(1);
  screen.print_line("  Warning : After completing the mission, DO NOT CLICK on 'Next Mission'");
  screen.print_line("            on the room screen BUT QUIT the room and EAW. ");
  screen.print_line("            Then, start this utility again. ");
  screen.blank_lines(2);
  show_failed_copies(screen, runner.failed_copies());
  screen.sign_off(1);
  return runner.failed_copies().empty() ? exit_ok : exit_copies_failed;
}

}  // namespace korvale::campnext
