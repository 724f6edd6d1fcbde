// What the POSIX build advises of folders too long for its command lines.

#include "commands/commands.h"

namespace korvale {

// The built-in commands look names up as they stand in the folders, where no
// short 8.3 name is ever found.
std::string_view shorter_folders_advice() {
  return "Move the simulator and add-on folders to a shorter path, and write it in\n"
         "ListOR.fil: the Linux programs know no short 8.3 names.";
}

}  // namespace korvale
