#pragma once

// What is checked of the simulator folder before the first question, so that
// no one answers everything to learn that nothing can be done.

#include <optional>
#include <string>

#include "program/system.h"

namespace korvale {

/// Makes and removes a file in the simulator folder (`host`, as host_folder
/// gives it) with the store's own file work, the way the keep and the
/// commands will write there. Throws FatalError "The simulator folder cannot
/// be written: <reason>." with the cause "Nothing was changed." when it
/// cannot, or when no folder is there.
void check_folder_writable(FolderFiles& folder, const std::optional<std::string>& host);

}  // namespace korvale
