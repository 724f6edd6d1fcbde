#pragma once

#include <memory>

#include "console.h"

namespace korvale {

/// The console of this process. On a terminal it draws with colours and reads
/// keys raw; on a pipe or file it writes plain text and reads from the
/// stream. The terminal's own mode and colours are restored at every exit:
/// when the object is destroyed, at exit(), and on Ctrl-C or a termination
/// signal.
std::unique_ptr<Terminal> make_system_terminal();

}  // namespace korvale
