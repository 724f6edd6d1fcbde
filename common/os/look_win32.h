#pragma once

// A look at a name on Windows, as the keep and the byte read make it: only
// "no such file" and "no such path" say that nothing stands there. Any other
// error tells nothing of the name (a name too long or refused by the file
// system, no right to look, a failing disk), and no look may take it for a
// missing one: it stops the run, naming the file or folder and the system's
// reason.

#include <string>

#include "base/fatal_error.h"
#include "base/utf8_win32.h"
#include "base/win32.h"

namespace korvale {

enum class Looked { file, folder };

inline bool nothing_there(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

/// "" is the current folder.
[[noreturn]] inline void cannot_look(Looked what, const std::wstring& path, DWORD error) {
  throw FatalError(std::string(what == Looked::folder ? "The folder " : "The file ") +
                       cp1252_from_wide(path.empty() ? L"." : path) + " could not be read",
                   reason_of(error));
}

/// The attributes of a name; INVALID_FILE_ATTRIBUTES when nothing stands there.
inline DWORD attributes_of(Looked what, const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return attributes;
  const DWORD error = GetLastError();
  if (!nothing_there(error)) cannot_look(what, path, error);
  return INVALID_FILE_ATTRIBUTES;
}

inline bool is_folder(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

inline bool is_file(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace korvale
