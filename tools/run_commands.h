#pragma once

#include <memory>

#include "commands/interpreter.h"

/// The platform's interpreter, as the programs have it but without the keep:
/// the tool changes only the folders of its test.
std::unique_ptr<korvale::Interpreter> platform_interpreter(korvale::Say say);
