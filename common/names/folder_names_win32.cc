/*
 * Keeps the listings of folders in memory, so that repeated name lookups need not read the disk
 * again. A listing is read when first asked for and stored under the folder's upper-cased full
 * path, with its entries grouped by case-folded name. Additions and removals told by the caller
 * are worked into the stored listing, or drop it where the resulting spelling can't be known. They
 * also draw numbers from one rising counter, which lets a caller see whether a name may have
 * changed since it last looked.
 */
#include "names/folder_names_win32.h"

#include <algorithm>

#include "base/dos_names.h"
#include "base/utf8_win32.h"
#include "os/look_win32.h"

namespace korvale {

// Gives the absolute path without a trailing separator, except at a drive root: "C:\EAW\" becomes
// "C:\EAW", but "C:\" stays, since without its separator it would mean the drive's current folder.
// An empty name stands for the current folder.
std::wstring full_folder_path(const std::wstring& folder) {
  const std::wstring given = folder.empty() ? L"." : folder;
  std::wstring full(MAX_PATH, L'\0');
  DWORD length = GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  // When the buffer is too small, the call returns the size needed including the terminating null;
  // on success it returns the length without it. A result that still doesn't fit after the second
  // call is treated as a failure, and the name is used as given.
  if (length >= full.size()) {
    full.resize(length);
    length = GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  full.resize(length > 0 && length < full.size() ? length : 0);
  if (full.empty()) full = given;
  while (full.size() > 1 && (full.back() == L'\\' || full.back() == L'/') && full[full.size() - 2] != L':') {
    full.pop_back();
  }
  return full;
}

// Spellings of one folder that differ in letter case, trailing separator or relative form share
// this key. The invariant locale keeps it independent of the user's language settings. If the
// mapping fails, the path itself serves as the key.
std::wstring folder_key(const std::wstring& folder) {
  const std::wstring full = full_folder_path(folder);
  std::wstring upper(full.size(), L'\0');
  const int mapped = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, full.data(), static_cast<int>(full.size()),
                                   upper.data(), static_cast<int>(upper.size()), nullptr, nullptr, 0);
  if (mapped <= 0) return full;
  upper.resize(static_cast<std::size_t>(mapped));
  return upper;
}

// An absent folder gives no entries and leaves `there` false, which tells it apart from an empty
// folder.
std::vector<Win32FolderNames::Entry> long_names_of(const std::wstring& folder, bool* there) {
  std::vector<Win32FolderNames::Entry> entries;
  if (there != nullptr) *there = false;
  WIN32_FIND_DATAW found{};
  const HANDLE handle =
      FindFirstFileExW(joined(folder, L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                       FIND_FIRST_EX_LARGE_FETCH);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (!nothing_there(error)) cannot_look(Looked::folder, folder, error);
    return entries;
  }
  if (there != nullptr) *there = true;
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    entries.push_back({utf8_from_wide(name), (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (FindNextFileW(handle, &found));
  // FindNextFileW() returns false both at the end and on failure, and the last error tells which.
  // It is read before FindClose(), which could overwrite it.
  const DWORD error = GetLastError();
  FindClose(handle);
  if (error != ERROR_NO_MORE_FILES) cannot_look(Looked::folder, folder, error);
  return entries;
}

// Looks without reading the disk. The pointer leads into folders_ and must not be used after
// forget() has dropped that folder.
Win32FolderNames::Folder* Win32FolderNames::known(const std::wstring& folder) {
  const auto found = folders_.find(folder_key(folder));
  return found == folders_.end() ? nullptr : &found->second;
}

// An absent folder is not stored, so one created later is found by the next call.
Win32FolderNames::Folder* Win32FolderNames::listed(const std::wstring& folder) {
  const std::wstring key = folder_key(folder);
  if (const auto found = folders_.find(key); found != folders_.end()) return &found->second;
  bool there = false;
  std::vector<Entry> entries = long_names_of(folder, &there);
  if (!there) return nullptr;
  Folder names;
  for (Entry& entry : entries) {
    std::string key_of_name = folded(entry.name);
    std::vector<Entry>& twins = names.by_key[key_of_name];
    // Tested before the entry goes in, so a key enters the order once, at its first entry, however
    // many twins follow.
    if (twins.empty()) names.order.push_back(std::move(key_of_name));
    twins.push_back(std::move(entry));
  }
  return &folders_.emplace(key, std::move(names)).first->second;
}

// Twins come out together at the place of the first: a folder read as "a.txt", "b.txt", "A.TXT"
// gives "a.txt", "A.TXT", "b.txt". Keys whose entries were removed add nothing.
std::vector<Win32FolderNames::Entry> Win32FolderNames::entries(const std::wstring& folder) {
  std::vector<Entry> all;
  const Folder* names = listed(folder);
  if (names == nullptr) return all;
  for (const std::string& key : names->order) {
    const auto twins = names->by_key.find(key);
    if (twins == names->by_key.end()) continue;
    all.insert(all.end(), twins->second.begin(), twins->second.end());
  }
  return all;
}

// The exact spelling wins; otherwise the first twin listed answers for the name.
std::optional<Win32FolderNames::Entry> Win32FolderNames::named(const std::wstring& folder, std::string_view name) {
  const Folder* names = listed(folder);
  if (names == nullptr) return std::nullopt;
  const auto twins = names->by_key.find(folded(name));
  if (twins == names->by_key.end() || twins->second.empty()) return std::nullopt;
  const auto exact = std::find_if(twins->second.begin(), twins->second.end(),
                                  [&](const Entry& entry) { return entry.name == name; });
  return exact != twins->second.end() ? *exact : twins->second.front();
}

// Takes a key already made by folder_key(), not a folder name.
void Win32FolderNames::entry_changed(const std::wstring& key, std::string_view name) {
  entry_changes_[{key, folded(name)}] = ++changes_;
}

void Win32FolderNames::folder_changed(const std::wstring& key) { folder_changes_[key] = ++changes_; }

// Returns the later of the name's own last change and the last time its folder was forgotten, or 0
// for neither. With the name stamped 3 and the folder 5, the answer is 5; a caller holding 3 from
// before knows to look again.
unsigned long long Win32FolderNames::changes_of(const std::wstring& folder, std::string_view name) const {
  const std::wstring key = folder_key(folder);
  const auto forgotten = folder_changes_.find(key);
  const auto told = entry_changes_.find(std::pair{key, folded(name)});
  return std::max(forgotten == folder_changes_.end() ? 0 : forgotten->second,
                  told == entry_changes_.end() ? 0 : told->second);
}

// The change is stamped even when the folder has no stored listing, because changes_of() must
// report it all the same.
void Win32FolderNames::added(const std::wstring& folder, std::string_view name, bool is_folder) {
  entry_changed(folder_key(folder), name);
  Folder* names = known(folder);
  if (names == nullptr) return;
  std::string key = folded(name);
  const auto twins = names->by_key.find(key);
  if (twins == names->by_key.end()) {
    // The key is copied into the map before the next line moves it into the order.
    names->by_key[key].push_back({std::string(name), is_folder});
    names->order.push_back(std::move(key));
    return;
  }
  // A key whose entries went keeps its place in the order.
  if (twins->second.empty()) {
    twins->second.push_back({std::string(name), is_folder});
    return;
  }
  const bool spelt_so = std::any_of(twins->second.begin(), twins->second.end(),
                                    [&](const Entry& entry) { return entry.name == name; });
  // Which spelling an entry written over one in another letter case keeps
  // is the file system's: the folder is read again.
  if (!spelt_so) forget(folder);
}

// The emptied key stays in both the map and the order, so a name added again returns to its old
// place.
void Win32FolderNames::removed(const std::wstring& folder, std::string_view name) {
  entry_changed(folder_key(folder), name);
  Folder* names = known(folder);
  if (names == nullptr) return;
  const auto twins = names->by_key.find(folded(name));
  if (twins == names->by_key.end()) return;
  std::vector<Entry>& entries = twins->second;
  const auto exact =
      std::find_if(entries.begin(), entries.end(), [&](const Entry& entry) { return entry.name == name; });
  if (exact == entries.end() && entries.size() > 1) {
    // Which of the twins went is the file system's to say.
    forget(folder);
    return;
  }
  if (exact != entries.end()) {
    entries.erase(exact);
  } else {
    // With a single entry there is no doubt which one went, even if it was spelt in another letter
    // case.
    entries.clear();
  }
}

// Stamps the whole folder, since the next reading may differ in any of its names.
void Win32FolderNames::forget(const std::wstring& folder) {
  const std::wstring key = folder_key(folder);
  folder_changed(key);
  folders_.erase(key);
}

void Win32FolderNames::forget_parent_of(const std::wstring& folder) {
  std::wstring key = folder_key(folder);
  const std::size_t separator = key.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return;
  // A root keeps its separator to match the key folder_key() makes: "C:\EAW\SAVE" gives "C:\EAW",
  // while "C:\EAW" gives "C:\".
  key.resize(separator == 0 || key[separator - 1] == L':' ? separator + 1 : separator);
  folder_changed(key);
  folders_.erase(key);
}

}  // namespace korvale
