/*
 * Builds the erase and copy lines that set up a day and side, and runs them. The scenario lines
 * clear old files before they copy new ones, and the skins follow in layers, each able to
 * overwrite the last: set 1 of the type folders, random sets, then the Gladiator replacement.
 * every_line_shape gathers the same lines without running them, so that their lengths can be
 * checked beforehand.
 */
#include "daysetup/installation.h"

#include <array>

#include "addon/skins.h"

namespace korvale::daysetup {

std::vector<Command> scenario_commands(const Installation& installation) {
  const std::string& sim = installation.folders.simulator;
  const std::string& add = installation.folders.addon;
  const SideRow& side = side_row(installation.side);
  std::vector<Command> lines{
      erase_command(sim + "P*.TPC"),
      erase_command(sim + "P*.3DZ"),
      erase_command(sim + "Hngr*.mpc"),
      erase_command(sim + "Vcg_*.dat"),
      erase_command(sim + "*.flt"),
      erase_command(sim + "Outsid*.mpc"),
      copy_command(add + "Dnames.str", sim + "Dnames.str"),
      copy_command(add + "Common\\*.*", folder_operand(sim)),
      // The common files bring the Dunkirk variants too; they only ever go in
      // under the simulator's own names.
      erase_command(sim + "*Dunk.*"),
  };
  // These copies read from the add-on folder, so erasing *Dunk.* in the simulator folder does not
  // affect them. They must follow the Common copy, which could otherwise overwrite Targets.dat
  // again.
  if (installation.gladiator_replacement) {
    lines.push_back(copy_command(add + "Common\\TargDunk.dat", sim + "Targets.dat"));
    lines.push_back(copy_command(add + "Common\\GridDunk.dat", sim + "Griddata.dat"));
    lines.push_back(copy_command(add + "Common\\TarnDunk.str", sim + "Tarnames.str"));
  } else {
    lines.push_back(copy_command(add + "Tarnames.str", sim + "Tarnames.str"));
  }
  lines.push_back(copy_command(add + "Frntli" + installation.day_code + ".dat", sim + "Frntline.dat"));
  lines.push_back(copy_command(add + "Common\\Main" + side.picture_letter + ".pic", sim + "Main2.pic"));
  lines.push_back(erase_command(sim + std::string(side.first_other_picture)));
  lines.push_back(erase_command(sim + std::string(side.second_other_picture)));
  return lines;
}

std::vector<Command> default_skin_commands(const Folders& folders) {
  std::vector<Command> lines;
  for (const SkinFolder& entry : skin_folder_table) {
    if (entry.type_code == 29) continue;  // a second code of "P38H", no folder of its own
    lines.push_back(default_install_command(folders, entry.folder));
  }
  return lines;
}

Command gladiator_command(const Folders& folders) {
  return copy_command(folders.addon + "SP09\\4\\*.*", folders.simulator + "*.*");
}

// Must cover whatever install can run: a line added there but not here would escape the length
// check.
std::vector<Command> every_line_shape(const Installation& installation) {
  std::vector<Command> lines = scenario_commands(installation);
  const std::vector<Command> defaults = default_skin_commands(installation.folders);
  lines.insert(lines.end(), defaults.begin(), defaults.end());
  if (installation.random_skins) lines.push_back(skin_line_stand_in(installation.folders));
  if (installation.gladiator_replacement) lines.push_back(gladiator_command(installation.folders));
  return lines;
}

void install(const Installation& installation, ByteReader& files, CommandRunner& runner, SetPicker& picker) {
  for (const Command& line : scenario_commands(installation)) runner.run(line);
  for (const Command& line : default_skin_commands(installation.folders)) runner.run(line);
  // The side's row names the type codes to randomize, and the picker chooses a set from each
  // record's count.
  if (installation.random_skins) {
    walk_skin_plan(
        files, installation.folders, side_row(installation.side).random_skin_codes,
        [&](const SkinPlanRecord& record) { return picker.pick_set(record.set_count); }, runner);
  }
  // Last, so that neither a default nor a random SP09 skin replaces set 4.
  if (installation.gladiator_replacement) runner.run(gladiator_command(installation.folders));
}

}  // namespace korvale::daysetup
