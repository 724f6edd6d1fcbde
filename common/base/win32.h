#pragma once

// What the Windows files share: the system headers, and the conversions
// between the programs' Windows-1252 texts and the system's UTF-16.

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
