#pragma once

// What is checked of the simulator folder before the first question, so that
// no one answers everything to learn that nothing can be done.

#include <optional>
#include <string>
#include <string_view>

#include "addon/paths.h"
#include "program/system.h"

namespace korvale {

/// Makes and removes a file in the simulator folder (`host`, as host_folder
/// gives it) with the store's own file work, the way the keep and the
/// commands will write there. Throws FatalError "The simulator folder cannot
/// be written: <reason>." with the cause "Nothing was changed." when it
/// cannot, or when no folder is there.
void check_folder_writable(FolderFiles& folder, const std::optional<std::string>& host);

/// The simulator's program, whose name tells that a folder is the
/// simulator's.
inline constexpr std::string_view simulator_program = "EAW.EXE";

/// That the simulator folder (`host`, as host_folder gives it; `simulator`,
/// its text in ListOR.fil) holds simulator_program in any letter case.
/// Throws FatalError naming the folder and the name looked for when it does
/// not; with no folder there it leaves the folder's own checks to say so.
void check_simulator_program(NameLookup& names, const std::optional<std::string>& host,
                             const std::string& simulator);

/// Where a dry run writes its full listing: a folder (as NameLookup gives
/// it) and a name in it.
struct ListingPlace {
  std::string folder;
  std::string name;
};

/// The place of the listing file `listing`, as the player wrote it. Throws
/// FatalError, naming the file, when its folder is not there, when it names
/// a folder or holds a wildcard, or when it is inside the simulator, save
/// or add-on folder, which a dry run leaves untouched.
ListingPlace listing_place(NameLookup& names, const std::string& listing, const Folders& folders);

}  // namespace korvale
