// A named mutex per folder: its name is made of the folder's final path
// (links resolved, letter case folded), so every text of one folder names one
// mutex. The system closes a process's handles when it ends in any way, and
// the mutex goes with the last handle: nothing is left in the folder or
// behind. Global names exclude the programs of every session of the machine,
// and under Wine every program of one prefix (one wineserver). The handle is
// not inheritable, so the interpreter's cmd.exe holds no copy of it.
//
// Besides, one byte of the simulator's EAW.EXE is locked (simulator_lock.h)
// when the folder holds one: Wine carries a byte-range lock out as a POSIX
// record lock of the file, which the native programs take too and the
// programs of another Wine prefix (another wineserver) see.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "base/utf8_win32.h"
#include "base/win32.h"
#include "runs/folder_lock.h"
#include "runs/simulator_lock.h"

namespace korvale {

namespace {

[[noreturn]] void failed(const std::string& folder) {
  throw FatalError("The folder " + folder + " could not be locked", reason_of(GetLastError()));
}

/// The folder's final path, folded for letter case.
std::wstring final_path(const std::string& folder) {
  const std::wstring given = folder.empty() ? L"." : wide_from_utf8(folder);
  const OwnedHandle handle(CreateFileW(given.c_str(), 0,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (handle.get() == INVALID_HANDLE_VALUE) failed(folder);
  std::wstring path(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(handle.get(), path.data(), static_cast<DWORD>(path.size()), 0);
  if (length >= path.size()) {
    path.resize(length + 1);
    length = GetFinalPathNameByHandleW(handle.get(), path.data(), static_cast<DWORD>(path.size()), 0);
  }
  if (length == 0 || length >= path.size()) failed(folder);
  path.resize(length);
  while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
  return path;
}

/// A mutex name may hold no backslash after its namespace, and is short: a
/// 64-bit FNV-1a of the path, the same in every build.
std::wstring mutex_name(const std::wstring& path) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const wchar_t c : path) {
    hash ^= static_cast<std::uint16_t>(c);
    hash *= 1099511628211ULL;
  }
  wchar_t digits[17] = {};
  for (int i = 15; i >= 0; --i, hash >>= 4) digits[i] = L"0123456789abcdef"[hash & 15];
  return L"Global\\Korvale folder lock " + std::wstring(digits);
}

/// The simulator's program in the folder, opened to be locked (for writing
/// where it may be: Wine locks a file opened for reading only shared);
/// INVALID_HANDLE_VALUE when there is none.
HANDLE open_simulator_program(const std::string& folder) {
  const std::wstring path = joined(wide_from_utf8(folder), wide_from_cp1252(simulator_program));
  constexpr DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE program = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, sharing, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (program == INVALID_HANDLE_VALUE)
    program = CreateFileW(path.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return program;
}

/// Takes the byte of the lock; false when another program holds it.
bool lock_simulator_byte(HANDLE program) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(simulator_lock_offset);
  at.OffsetHigh = static_cast<DWORD>(simulator_lock_offset >> 32);
  if (LockFileEx(program, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return true;
  // A file system without byte-range locks leaves the mutex alone.
  const DWORD error = GetLastError();
  return error != ERROR_LOCK_VIOLATION && error != ERROR_SHARING_VIOLATION && error != ERROR_IO_PENDING;
}

class Win32FolderLocks : public FolderLocks {
 public:
  bool lock(const std::string& folder) override {
    const std::wstring path = final_path(folder);
    if (held_.contains(path)) return true;
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, mutex_name(path).c_str());
    if (mutex == nullptr) failed(folder);
    // WAIT_ABANDONED: the holder ended without letting go; the lock is ours.
    const DWORD waited = WaitForSingleObject(mutex, 0);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
      CloseHandle(mutex);
      if (waited == WAIT_TIMEOUT) return false;
      failed(folder);
    }
    const HANDLE program = open_simulator_program(folder);
    if (program != INVALID_HANDLE_VALUE && !lock_simulator_byte(program)) {
      CloseHandle(program);
      ReleaseMutex(mutex);
      CloseHandle(mutex);
      return false;
    }
    held_.emplace(path, mutex);
    if (program != INVALID_HANDLE_VALUE) programs_.push_back(program);
    return true;
  }

  ~Win32FolderLocks() override {
    for (const auto& [path, mutex] : held_) {
      ReleaseMutex(mutex);
      CloseHandle(mutex);
    }
    for (const HANDLE program : programs_) CloseHandle(program);
  }

 private:
  std::map<std::wstring, HANDLE> held_;
  /// The simulators' programs whose byte is locked.
  std::vector<HANDLE> programs_;
};

}  // namespace

std::unique_ptr<FolderLocks> make_folder_locks() { return std::make_unique<Win32FolderLocks>(); }

}  // namespace korvale
