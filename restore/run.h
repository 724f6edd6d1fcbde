#pragma once

#include "clock.h"
#include "commands.h"
#include "console.h"
#include "folder_names.h"
#include "store_files.h"

namespace korvale::restore {

/// The run of restore on this platform's files (a RunFlow; it runs no command line).
int run(Screen& screen, Interpreter& interpreter, Clock& clock);

/// The run: reads the simulator folder from "ListOR.fil", shows what its
/// store of originals holds and, on Y, puts it back. Status 0, or 1 when a
/// name could not be restored.
int run_on(Screen& screen, FolderNames& names, StoreFiles& files);

}  // namespace korvale::restore
