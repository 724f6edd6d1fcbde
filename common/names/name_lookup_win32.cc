// The built-in commands, the keep and restore find names by the commands'
// own rule on the long names a folder lists; with cmd.exe carrying out the
// lines, by the system's wildcard search, which that COPY and ERASE use.

#include <memory>
#include <optional>

#include "base/dos_names.h"
#include "base/utf8_win32.h"
#include "names/name_lookup.h"
#include "names/folder_names_win32.h"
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
std::string folder_text(const std::wstring& folder) { return utf8_from_wide(full_folder_path(folder)); }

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

/// A file or folder a folder lists, by its long name.
using Listed = Win32FolderNames::Entry;

/// The entry of a folder whose long name is `name` regardless of letter
/// case, as it is spelt there; none when there is none. One look at that
/// name, not a listing: the system finds it by its long or its short name,
/// and only a long name counts.
std::optional<Listed> searched_long_named(const std::wstring& folder, std::string_view name) {
  WIN32_FIND_DATAW found{};
  const HANDLE handle = FindFirstFileExW(joined(folder, wide_from_utf8(name)).c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (!nothing_there(error)) cannot_look(Looked::folder, folder, error);
    return std::nullopt;
  }
  FindClose(handle);
  std::string long_name = utf8_from_wide(found.cFileName);
  if (!same_name_ignoring_case(long_name, name)) return std::nullopt;
  return Listed{std::move(long_name), (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0};
}

/// The long names of a folder, from the names the run keeps when it keeps
/// them (folder_names_win32.h), else from the system each time.
class LongNames {
 public:
  explicit LongNames(Win32FolderNames* kept) : kept_(kept) {}

  std::vector<Listed> listing(const std::wstring& folder) {
    return kept_ == nullptr ? long_names_of(folder) : kept_->entries(folder);
  }

  /// The names kept answer only for a name the system says stands there:
  /// one gone since reads as gone, and one there but not among them has
  /// the folder listed again (a file the run was not told of), before it is
  /// taken for a short name.
  std::optional<Listed> long_named(const std::wstring& folder, std::string_view name) {
    if (kept_ == nullptr) return searched_long_named(folder, name);
    // The folder is listed first: an error there names the folder.
    std::optional<Listed> entry = kept_->named(folder, name);
    const DWORD attributes = GetFileAttributesW(joined(folder, wide_from_utf8(name)).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = GetLastError();
      if (!nothing_there(error)) cannot_look(Looked::folder, folder, error);
      if (entry) kept_->removed(folder, entry->name);
      return std::nullopt;
    }
    if (!entry) {
      kept_->forget(folder);
      entry = kept_->named(folder, name);
    }
    return entry;
  }

  /// The files of a folder whose long names match a pattern, or equal a name
  /// regardless of letter case.
  std::vector<std::string> matching(const std::wstring& folder, std::string_view pattern) {
    std::vector<std::string> names;
    if (pattern.find_first_of("*?") == std::string_view::npos) {
      if (std::optional<Listed> file = long_named(folder, pattern); file && !file->folder)
        names.push_back(std::move(file->name));
      return names;
    }
    const std::string folded_pattern = folded(pattern);
    for (Listed& entry : listing(folder)) {
      if (!entry.folder && matches_folded_pattern(folded(entry.name), folded_pattern))
        names.push_back(std::move(entry.name));
    }
    return names;
  }

 private:
  Win32FolderNames* kept_;
};

class Win32NameLookup : public NameLookup {
 public:
  Win32NameLookup(NameMatching matching, Win32FolderNames* kept)
      : long_names_(matching == NameMatching::long_names), names_(kept) {}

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
    if (long_names_) {
      // The system also opens a file by its short name: only a long name
      // of the folder counts.
      const std::vector<std::string> names = names_.matching(folder, operand_found.name);
      operand_found.exists = names.size() == 1;
      if (operand_found.exists) operand_found.name = names.front();
      return operand_found;
    }
    // The name as it stands in the folder, when a file of that name is there.
    if (operand_found.exists) {
      const std::vector<std::string> names = search(folder, last);
      if (names.size() == 1) operand_found.name = names.front();
    }
    return operand_found;
  }

  std::vector<std::string> matching(const std::string& folder, std::string_view pattern) override {
    if (long_names_) return names_.matching(wide_from_utf8(folder), pattern);
    return search(wide_from_utf8(folder), wide_from_utf8(pattern));
  }

  std::vector<std::vector<std::string>> files_named(const std::string& folder,
                                                    std::span<const std::string> names) override {
    const std::wstring wide_folder = wide_from_utf8(folder);
    std::vector<std::vector<std::string>> found;
    found.reserve(names.size());
    if (long_names_) {
      for (const std::string& name : names) found.push_back(names_.matching(wide_folder, name));
      return found;
    }
    for (const std::string& name : names) found.push_back(search(wide_folder, wide_from_utf8(name)));
    return found;
  }

  std::string landing_name(const std::string& folder, const std::string& name) override {
    // cmd.exe's COPY writes into the file it opens, which keeps its name;
    // the built-in's rename takes the name it is given, so it is given the
    // one that stands there.
    if (!long_names_) return name;
    std::optional<Listed> entry = names_.long_named(wide_from_utf8(folder), name);
    return entry ? std::move(entry->name) : name;
  }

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

 private:
  bool long_names_;
  LongNames names_;
};

}  // namespace

std::unique_ptr<NameLookup> make_win32_name_lookup(NameMatching matching, Win32FolderNames* kept) {
  return std::make_unique<Win32NameLookup>(matching, kept);
}

}  // namespace korvale
