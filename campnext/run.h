#pragma once

#include "program/program.h"

namespace korvale::campnext {

/// One run of campnext: clears the old files, installs the skins and shows
/// the closing screen; returns the exit status (0, or 1 when a command failed).
/// Fatal errors are thrown.
int run(System& system);

}  // namespace korvale::campnext
