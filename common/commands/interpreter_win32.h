#pragma once

// The interpreters of the Windows build.

#include <memory>
#include <string_view>

#include "commands/builtin.h"
#include "commands/interpreter.h"
#include "names/name_lookup.h"

namespace korvale {

class Win32FolderNames;

/// The variable of the environment by which a player asks for the command
/// interpreter (COMSPEC) to carry out the lines: set to anything but "" or
/// "0". COMSPEC itself is always set on Windows and cannot say it.
inline constexpr std::wstring_view use_comspec_variable = L"KORVALE_USE_COMSPEC";

/// Whether the player asked for the command interpreter.
bool comspec_asked();

/// The command interpreter: with COMSPEC set, that program is started for
/// every line with the command tail "/C " + line, on the same console, and
/// waited for; without it, "\COMMAND.COM".
std::unique_ptr<Interpreter> make_win32_interpreter();

/// The built-in COPY and ERASE (builtin.h) on Windows' folders, with names
/// found by `names` (long names, name_lookup_win32.h); a failure is shown
/// through `say` and gives status 1. `kept`, the names the run keeps of
/// its folders when `names` finds them there, is told of every file the
/// lines write or erase.
std::unique_ptr<Interpreter> make_win32_builtin(NameLookup& names, Say say, Win32FolderNames* kept = nullptr);

/// Its file work alone, for the tests.
std::unique_ptr<FileWork> make_win32_file_work(Win32FolderNames* kept = nullptr);

}  // namespace korvale
