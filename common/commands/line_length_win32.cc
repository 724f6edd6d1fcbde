// What the Windows build advises of folders too long for its command lines.

#include "commands/commands.h"

namespace korvale {

// The interpreter takes a folder by its short 8.3 name too. Wine makes up
// short names of its own (such as PROG~5P2), which only its dir shows.
std::string_view shorter_folders_advice() {
  return "Use a shorter folder, or its short 8.3 name, which dir /x lists\n"
         "(under Wine: wine cmd /c dir /x).";
}

}  // namespace korvale
