#include "program/folder_check.h"

#include <array>

#include "base/fatal_error.h"
#include "base/temporary_name.h"

namespace korvale {

namespace {

[[noreturn]] void cannot_write(const std::string& reason) {
  throw FatalError("The simulator folder cannot be written: " + reason + ".", "Nothing was changed.");
}

}  // namespace

void check_folder_writable(FolderFiles& folder, const std::optional<std::string>& host) {
  if (!host) cannot_write("it is not a folder");
  // A temporary name of no process: no other writer uses it, and restore
  // removes one that a killed run left.
  const std::string probe = temporary_name(0, 0);
  if (const Status probed = folder.store.probe(*host, probe); !probed.ok()) cannot_write(probed.reason());
}

void check_simulator_program(NameLookup& names, const std::optional<std::string>& host,
                             const std::string& simulator) {
  if (!host) return;
  const std::array<std::string, 1> wanted{std::string(simulator_program)};
  if (!names.files_named(*host, wanted).front().empty()) return;
  throw FatalError("There is no " + wanted.front() + " (in any letter case) in the simulator folder",
                   "  " + simulator +
                       "\nListOR.fil must name the folder of EAW first. Nothing was changed.\n"
                       "The README beside the programs says what to do when EAW has no " +
                       wanted.front() + ".");
}

}  // namespace korvale
