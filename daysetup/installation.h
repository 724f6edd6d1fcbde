#pragma once

// What daysetup installs into the simulator folder: the scenario files of the
// chosen day and side, then the skins.

#include <span>
#include <string>
#include <vector>

#include "addon/paths.h"
#include "commands/commands.h"
#include "daysetup/sides.h"

namespace korvale {
class ByteReader;
class SetPicker;
}  // namespace korvale

namespace korvale::daysetup {

struct Installation {
  Folders folders;
  Side side = Side::german;
  std::string day_code;
  bool random_skins = false;
  bool gladiator_replacement = false;
};

/// The erase and copy lines of the scenario files, in the order they run.
std::vector<Command> scenario_commands(const Installation& installation);
/// Set 1 of every type folder, in table order.
std::vector<Command> default_skin_commands(const Folders& folders);
/// Set 4 of "SP09" over every other skin: the Spitfire in place of the Gladiator.
Command gladiator_command(const Folders& folders);
/// Every line the installation can run, one skin plan line standing for all
/// of them, so their length is known before anything runs.
std::vector<Command> every_line_shape(const Installation& installation);

/// Runs the whole installation: scenario files, default skins, the random
/// skins when chosen, then the Gladiator set when chosen.
void install(const Installation& installation, ByteReader& files, CommandRunner& runner, SetPicker& picker);

}  // namespace korvale::daysetup
