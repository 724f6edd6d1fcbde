#pragma once

#include "program/program.h"

namespace korvale::daysetup {

/// One run of daysetup, from the date prompt to the sign-off; returns the
/// exit status (0, or 1 when a command failed). Fatal errors are thrown.
int run(System& system);

}  // namespace korvale::daysetup
