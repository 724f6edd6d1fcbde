#include "win32.h"

namespace korvale {

namespace {

constexpr UINT text_code_page = 1252;

}  // namespace

std::wstring wide_from_cp1252(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  std::wstring wide(text.size(), L'\0');
  const int count = MultiByteToWideChar(text_code_page, 0, text.data(), size, wide.data(), size);
  wide.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
  return wide;
}

std::string cp1252_from_wide(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int bytes = WideCharToMultiByte(text_code_page, 0, wide.data(), size, nullptr, 0, "?", nullptr);
  if (bytes <= 0) return {};
  std::string text(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(text_code_page, 0, wide.data(), size, text.data(), bytes, "?", nullptr);
  return text;
}

}  // namespace korvale
