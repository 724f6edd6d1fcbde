#pragma once

#include <memory>

#include "commands/interpreter.h"

namespace korvale {

/// The Windows interpreter: with COMSPEC set, that program is started for
/// every line with the command tail "/C " + line, on the same console, and
/// waited for; without it, "\COMMAND.COM".
std::unique_ptr<Interpreter> make_win32_interpreter();

}  // namespace korvale
