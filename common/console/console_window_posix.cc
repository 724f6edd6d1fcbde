/*
 * Gives the fixed POSIX answers: the window stays open, and typed keys are kept.
 */
#include "console/console_window.h"

namespace korvale {

bool console_window_closes_at_exit() { return false; }

void drop_typed_keys() {}

}  // namespace korvale
