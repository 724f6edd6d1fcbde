#pragma once

// What the Windows files share: the system headers, the conversions
// between the programs' Windows-1252 texts and the system's UTF-16, and the
// few calls that the console and the file work both make.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <string_view>

namespace korvale {

std::wstring wide_from_cp1252(std::string_view text);

/// Characters that Windows-1252 lacks become '?'.
std::string cp1252_from_wide(std::wstring_view wide);

/// A folder joined with a name in it, through a backslash unless the folder
/// ends with a separator or a drive; "" is the current folder.
std::wstring joined(const std::wstring& folder, std::wstring_view name);

/// Writes all the bytes to a file, pipe or console; false on an error, with
/// GetLastError() telling it.
bool write_all(HANDLE to, const char* bytes, std::size_t size);

/// Whether a standard handle is a console; `mode`, when given, gets its mode.
bool is_console(HANDLE handle, DWORD* mode = nullptr);

/// A handle closed when it goes out of scope.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle() { CloseHandle(handle_); }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace korvale
