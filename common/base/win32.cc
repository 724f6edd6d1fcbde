/*
 * Wraps the system calls for text conversion, output and console detection. Both conversions
 * return an empty text for empty input before they call the system, which refuses a length of
 * zero, and also when the system reports a failure.
 */
#include "base/win32.h"

namespace korvale {

namespace {

constexpr UINT text_code_page = 1252;

}  // namespace

std::wstring wide_from_cp1252(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // One wide character for each byte is room enough in a single-byte code page, so no measuring
  // call is needed.
  std::wstring wide(text.size(), L'\0');
  const int count = MultiByteToWideChar(text_code_page, 0, text.data(), size, wide.data(), size);
  wide.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
  return wide;
}

std::string cp1252_from_wide(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  // The first call only measures; the second fills a string of that size.
  const int bytes = WideCharToMultiByte(text_code_page, 0, wide.data(), size, nullptr, 0, "?", nullptr);
  if (bytes <= 0) return {};
  std::string text(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(text_code_page, 0, wide.data(), size, text.data(), bytes, "?", nullptr);
  return text;
}

std::wstring joined(const std::wstring& folder, std::wstring_view name) {
  if (folder.empty()) return std::wstring(name);
  const wchar_t last = folder.back();
  // "C:" gets no backslash, as "C:\name" would mean the root and not the drive's current folder.
  if (last == L'\\' || last == L'/' || last == L':') return folder + std::wstring(name);
  return folder + L"\\" + std::wstring(name);
}

bool write_all(HANDLE to, const char* bytes, std::size_t size) {
  while (size > 0) {
    const DWORD chunk = static_cast<DWORD>(size < (1u << 20) ? size : (1u << 20));
    DWORD written = 0;
    // Success with nothing written counts as failure, or the loop would never end.
    if (!WriteFile(to, bytes, chunk, &written, nullptr) || written == 0) return false;
    bytes += written;
    size -= written;
  }
  return true;
}

bool is_console(HANDLE handle, DWORD* mode) {
  DWORD ignored = 0;
  // Other character devices, such as NUL, pass the type test; GetConsoleMode() tells them apart.
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetFileType(handle) == FILE_TYPE_CHAR &&
         GetConsoleMode(handle, mode != nullptr ? mode : &ignored) != 0;
}

}  // namespace korvale
