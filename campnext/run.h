#pragma once

#include "clock.h"
#include "commands.h"
#include "console.h"

namespace korvale::campnext {

/// One run of campnext: clears the old files, installs the skins and shows
/// the closing screen; returns the exit status (0, or 1 when a copy failed).
/// Fatal errors are thrown.
int run(Screen& screen, Interpreter& interpreter, Clock& clock);

}  // namespace korvale::campnext
