#pragma once

#include "name_lookup.h"
#include "program.h"
#include "store_files.h"

namespace korvale::restore {

/// The run of restore on this platform's files (it runs no command line).
int run(Screen& screen, ByteReader& files, Interpreter& interpreter, Clock& clock);

/// The run: reads the simulator folder from "ListOR.fil" as the set-ups do,
/// shows what its store of originals holds and, on Y, puts it back. Returns
/// 0, or 1 when a name could not be restored; fatal errors are thrown.
int run_on(Screen& screen, ByteReader& files, const Interpreter& interpreter, NameLookup& names,
           StoreFiles& store_files);

}  // namespace korvale::restore
