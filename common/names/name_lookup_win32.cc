// The keep and restore find names with the system's own wildcard search,
// which is what the interpreter's COPY and ERASE use: it matches short 8.3
// names too, so nothing ERASE takes escapes the keep.

#include <memory>

#include "base/utf8_win32.h"
#include "names/name_lookup.h"
#include "names/name_lookup_win32.h"
#include "os/look_win32.h"

namespace korvale {

namespace {

constexpr std::size_t npos = std::wstring_view::npos;

std::size_t last_component_start(std::wstring_view name) {
  const std::size_t separator = name.find_last_of(L"\\/");
  if (separator != npos) return separator + 1;
  return name.size() >= 2 && name[1] == L':' ? 2 : 0;
}

/// One spelling for a folder however a line writes it ("..\EAW",
/// "Z:\SIM\EAW\"): the full path, without a final separator but at a root.
std::string folder_text(const std::wstring& folder) {
  const std::wstring given = folder.empty() ? L"." : folder;
  std::wstring full(MAX_PATH, L'\0');
  DWORD length = GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length >= full.size()) {
    full.resize(length);
    length = GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  full.resize(length > 0 && length < full.size() ? length : 0);
  if (full.empty()) full = given;
  while (full.size() > 1 && (full.back() == L'\\' || full.back() == L'/') && full[full.size() - 2] != L':') {
    full.pop_back();
  }
  return utf8_from_wide(full);
}

/// The attributes of a name of an operand; "" is the current folder.
DWORD attributes_in(Looked what, const std::wstring& path) {
  return attributes_of(what, path.empty() ? L"." : path);
}

/// The long names of the files (not folders) the system's search finds;
/// none when nothing matches or the folder is not there. A search that fails
/// otherwise (a folder that may not be listed, a name the system refuses)
/// stops the run: the keep would miss a file ERASE takes.
std::vector<std::string> search(const std::wstring& folder, std::wstring_view pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found{};
  const HANDLE handle = FindFirstFileW(joined(folder, pattern).c_str(), &found);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (!nothing_there(error)) cannot_look(Looked::folder, folder, error);
    return names;
  }
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      names.push_back(utf8_from_wide(found.cFileName));
  } while (FindNextFileW(handle, &found));
  const DWORD error = GetLastError();
  FindClose(handle);
  if (error != ERROR_NO_MORE_FILES) cannot_look(Looked::folder, folder, error);
  return names;
}

class Win32NameLookup : public NameLookup {
 public:
  FoundOperand find(std::string_view operand) override {
    const std::wstring wide = wide_from_cp1252(operand);
    const std::size_t start = last_component_start(wide);
    const std::wstring_view last = std::wstring_view(wide).substr(start);
    std::wstring folder = wide.substr(0, start);
    if (last.find_first_of(L"*?") != npos) {
      if (!is_folder(attributes_in(Looked::folder, folder))) return {};
      return {FoundOperand::Kind::pattern, folder_text(folder), utf8_from_wide(last)};
    }
    // The folder that holds the name first: an error there names the folder.
    if (!last.empty() && !is_folder(attributes_in(Looked::folder, folder))) return {};
    const DWORD attributes = attributes_in(last.empty() ? Looked::folder : Looked::file, wide);
    if (last.empty() || is_folder(attributes)) {
      if (!is_folder(attributes)) return {};
      return {FoundOperand::Kind::folder, folder_text(wide)};
    }
    FoundOperand operand_found{FoundOperand::Kind::name, folder_text(folder), utf8_from_wide(last),
                               attributes != INVALID_FILE_ATTRIBUTES};
    // The name as it stands in the folder, when a file of that name is there.
    if (operand_found.exists) {
      const std::vector<std::string> names = search(folder, last);
      if (names.size() == 1) operand_found.name = names.front();
    }
    return operand_found;
  }

  std::vector<std::string> matching(const std::string& folder, std::string_view pattern) override {
    return search(wide_from_utf8(folder), wide_from_utf8(pattern));
  }

  std::vector<std::vector<std::string>> files_named(const std::string& folder,
                                                    std::span<const std::string> names) override {
    const std::wstring wide_folder = wide_from_utf8(folder);
    std::vector<std::vector<std::string>> found;
    found.reserve(names.size());
    for (const std::string& name : names) found.push_back(search(wide_folder, wide_from_utf8(name)));
    return found;
  }

  std::string landing_name(const std::string&, const std::string& name) override { return name; }

  std::string key(std::string_view name) const override {
    const std::wstring wide = wide_from_utf8(name);
    if (wide.empty()) return {};
    std::wstring upper(wide.size(), L'\0');
    const int length =
        LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), static_cast<int>(wide.size()),
                      upper.data(), static_cast<int>(upper.size()), nullptr, nullptr, 0);
    if (length <= 0) return utf8_from_wide(wide);
    upper.resize(static_cast<std::size_t>(length));
    return utf8_from_wide(upper);
  }
};

}  // namespace

std::unique_ptr<NameLookup> make_win32_name_lookup() { return std::make_unique<Win32NameLookup>(); }

}  // namespace korvale
