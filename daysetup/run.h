#pragma once

#include "clock.h"
#include "commands.h"
#include "console.h"

namespace korvale::daysetup {

/// One run of daysetup, from the date prompt to the sign-off; returns the
/// exit status (0, or 1 when a copy failed). Fatal errors are thrown.
int run(Screen& screen, Interpreter& interpreter, Clock& clock);

}  // namespace korvale::daysetup
