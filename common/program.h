#pragma once

#include <functional>
#include <string>
#include <vector>

#include "clock.h"
#include "commands.h"
#include "console.h"

namespace korvale {

/// A program's run: it talks through the screen, runs its commands through
/// the interpreter, draws its random sets from the clock, and returns its
/// exit status.
using RunFlow = std::function<int(Screen& screen, Interpreter& interpreter, Clock& clock)>;

/// Runs a program on this process's console with the platform's interpreter
/// and clock, and returns its exit status (fatal errors handled).
int run_program(const RunFlow& run);

/// Below a closing text: the COPY lines that failed, in red, one a row.
void show_failed_copies(Screen& screen, const std::vector<std::string>& failed_copies);

}  // namespace korvale
