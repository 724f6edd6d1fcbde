#pragma once

// Fatal errors: the program stops at once, shows the message, waits for a key
// and returns to the system with status 2.

#include <functional>

#include "base/fatal_error.h"

namespace korvale {

class Screen;

/// Runs a program body and returns its exit status. A FatalError shows its
/// message, its cause, "Hit any key to return to system", waits for a key and
/// gives status 2; input that ends at a wait shows one line and gives 2.
int run_guarded(Screen& screen, const std::function<int()>& body);

}  // namespace korvale
