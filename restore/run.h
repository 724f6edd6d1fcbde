#pragma once

#include "program/program.h"

namespace korvale::restore {

/// The run of restore: reads the simulator folder from "ListOR.fil" as the
/// set-ups do, shows what its store of originals holds and, on Y, puts it
/// back. It runs no command line. Returns 0, or 1 when a name could not be
/// restored; fatal errors are thrown.
int run(System& system);

}  // namespace korvale::restore
