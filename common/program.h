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

/// Runs a program body with its fatal errors handled (run_guarded) and
/// returns its status. When the console window closes at exit, the last
/// screen is held: one more row, " Hit any key to close this window", and one
/// key. A fatal error's own "Hit any key to return to system" holds it
/// already, so it gets no second wait.
int run_in_window(Screen& screen, bool window_closes_at_exit, const std::function<int()>& body);

/// Below a closing text: the COPY lines that failed, in red, one a row.
void show_failed_copies(Screen& screen, const std::vector<std::string>& failed_copies);

}  // namespace korvale
