#pragma once

// What daysetup installs into the simulator folder: the scenario files of the
// chosen day and side, then the skins.

#include <span>
#include <string>
#include <vector>

#include "commands.h"
#include "paths.h"

namespace korvale {
class SetPicker;
}

namespace korvale::daysetup {

enum Side : int { german = 1, french = 2, allied = 3 };

struct Installation {
  Folders folders;
  int side = 0;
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
/// The type codes whose skins are randomised for a side.
std::span<const int> random_skin_codes(int side);

/// Every line the installation can run, a skin plan line standing for all
/// of them (they have one length), so their length is known before anything runs.
std::vector<Command> every_line_shape(const Installation& installation);

/// Runs the whole installation: scenario files, default skins, the random
/// skins when chosen, then the Gladiator set when chosen.
void install(const Installation& installation, CommandRunner& runner, SetPicker& picker);

}  // namespace korvale::daysetup
