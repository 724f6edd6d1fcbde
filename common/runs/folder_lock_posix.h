#pragma once

// The POSIX locks over the run's names, which find the simulator's program
// (simulator_lock.h) as every other name of the run is found.

#include <memory>

#include "names/name_cache_posix.h"
#include "runs/folder_lock.h"

namespace korvale {

std::unique_ptr<FolderLocks> make_folder_locks(FolderNameCache& names);

}  // namespace korvale
