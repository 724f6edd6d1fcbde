/*
 * Makes a new file beside its target, fills it, and either renames it over the target or deletes
 * it. Two flags carry the state: standing_ says that a file of ours is still to be dealt with,
 * marked_ that the system will delete it when the handle closes. The mark must come off before a
 * close or a rename that is to keep the file, and a failure in either ends in roll_back. Deletes
 * and renames that meet a read-only file clear the attribute, try once more, and put it back if
 * that fails too.
 */
#include "os/replacement_file_win32.h"

#include <algorithm>
#include <utility>

#include "base/temporary_name.h"
#include "base/utf8_win32.h"

namespace korvale {

namespace {

bool is_missing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

/// Clears the read-only attribute of a file that has it; the attributes it
/// had, or INVALID_FILE_ATTRIBUTES when it had none to clear or kept it.
DWORD cleared_read_only(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0 ||
      !SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) {
    return INVALID_FILE_ATTRIBUTES;
  }
  return attributes;
}

/// The folder part of a path, its last separator included; empty for a
/// bare name.
std::wstring folder_part(const std::wstring& path) {
  // A colon counts as a separator, so "C:list.txt" gives "C:" and the new file is made in the same
  // folder of that drive.
  const std::size_t separator = path.find_last_of(L"\\/:");
  return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

}  // namespace

DWORD delete_standing(const std::wstring& path) {
  if (DeleteFileW(path.c_str())) return 0;
  const DWORD error = GetLastError();
  if (is_missing(error)) return 0;
  // Only a denied access can come from the read-only attribute; other errors are returned at once.
  if (error != ERROR_ACCESS_DENIED) return error;
  const DWORD attributes = cleared_read_only(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return error;
  if (DeleteFileW(path.c_str())) return 0;
  // Read before the attributes are put back, as that call may change the last error.
  const DWORD again = GetLastError();
  SetFileAttributesW(path.c_str(), attributes);
  return again;
}

DWORD rename_over(const std::wstring& from, const std::wstring& to, ReadOnlyTarget read_only) {
  constexpr DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  if (MoveFileExW(from.c_str(), to.c_str(), flags)) return 0;
  const DWORD error = GetLastError();
  if (error != ERROR_ACCESS_DENIED || read_only != ReadOnlyTarget::replaced) return error;
  const DWORD attributes = cleared_read_only(to);
  // The target was not read-only or would not change, so the denial stands and the first error is
  // the one to tell.
  if (attributes == INVALID_FILE_ATTRIBUTES) return error;
  if (MoveFileExW(from.c_str(), to.c_str(), flags)) return 0;
  const DWORD again = GetLastError();
  SetFileAttributesW(to.c_str(), attributes);
  return again;
}

ReplacementFile::ReplacementFile(const std::wstring& target) : path_(folder_part(target)) { make(false); }

ReplacementFile::ReplacementFile(Named temporary) : path_(std::move(temporary.path)) { make(true); }

// On entry path_ holds the folder, or the whole path when the name is given. On success it holds
// the path of the file made.
void ReplacementFile::make(bool given_name) {
  static unsigned long counter = 0;
  const std::wstring folder = path_;
  // An error here keeps the loop from starting.
  if (given_name) error_ = delete_standing(path_);
  for (int attempt = 0; attempt < 100 && error_ == 0; ++attempt) {
    if (!given_name) {
      path_ = folder + wide_from_utf8(temporary_name(GetCurrentProcessId(), ++counter));
    }
    // CREATE_NEW fails on a name already taken and never opens another's file. The DELETE right is
    // needed to set the mark, and sharing deletion lets the rename take the file while this handle
    // is open.
    handle_ = CreateFileW(path_.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (handle_ != INVALID_HANDLE_VALUE) {
      standing_ = true;
      // A refused mark is no error: marked_ stays false and roll_back deletes the file another
      // way.
      marked_ = mark(true);
      return;
    }
    error_ = GetLastError();
    // Only a temporary name that is taken is worth another try, with the next counter value.
    if (given_name || (error_ != ERROR_FILE_EXISTS && error_ != ERROR_ALREADY_EXISTS)) return;
    error_ = 0;
  }
}

ReplacementFile::~ReplacementFile() { roll_back(); }

bool ReplacementFile::mark(bool deleted) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = deleted ? TRUE : FALSE;
  return SetFileInformationByHandle(handle_, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

DWORD ReplacementFile::write(std::string_view bytes) {
  if (handle_ == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  return write_all(handle_, bytes.data(), bytes.size()) ? 0 : GetLastError();
}

DWORD ReplacementFile::flush() {
  if (handle_ == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  return FlushFileBuffers(handle_) ? 0 : GetLastError();
}

DWORD ReplacementFile::close() {
  if (handle_ == INVALID_HANDLE_VALUE) return 0;
  // Closing a file still marked would delete it, so if the mark cannot be taken off the file is
  // given up and the error told.
  if (marked_ && !mark(false)) {
    const DWORD error = GetLastError();
    roll_back();
    return error;
  }
  marked_ = false;
  CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
  return 0;
}

DWORD ReplacementFile::commit(const std::wstring& target, ReadOnlyTarget read_only) {
  if (!standing_) return error_ != 0 ? error_ : ERROR_INVALID_HANDLE;
  // The rename takes the file open: its handle shares the deletion.
  DWORD error = marked_ && !mark(false) ? GetLastError() : 0;
  if (error == 0) {
    // Cleared before the rename, so that after a failed one roll_back knows to set the mark again.
    marked_ = false;
    error = rename_over(path_, target, read_only);
  }
  if (error != 0) {
    roll_back();
    return error;
  }
  // From here the destructor's roll_back does nothing.
  standing_ = false;
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
  return 0;
}

DWORD ReplacementFile::roll_back() {
  // The flag drops on the first call, so a second one, such as the destructor's, returns 0.
  if (!std::exchange(standing_, false)) return 0;
  if (handle_ != INVALID_HANDLE_VALUE) {
    // Marked, the file goes with its handle.
    const bool marked = marked_ || mark(true);
    CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
    if (marked) return 0;
  }
  // Reached when the file was closed earlier or the mark was refused; the handle is closed by now,
  // so the file is deleted by name.
  return delete_standing(path_);
}

DWORD read_from(HANDLE handle, std::uint64_t start, std::uint64_t most, std::string& bytes) {
  constexpr std::uint64_t chunk = std::uint64_t{1} << 16;
  bytes.clear();
  while (bytes.size() < most) {
    const std::size_t got = bytes.size();
    const std::uint64_t at = start + got;
    bytes.resize(got + static_cast<std::size_t>(std::min(chunk, most - got)));
    // The offset of a read that is not overlapped: as pread, whatever the
    // handle's own offset.
    OVERLAPPED offset{};
    // The 64-bit position is split in two halves: 4294967301, which is 2^32 + 5, gives Offset 5
    // and OffsetHigh 1.
    offset.Offset = static_cast<DWORD>(at);
    offset.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD count = 0;
    if (!ReadFile(handle, bytes.data() + got, static_cast<DWORD>(bytes.size() - got), &count, &offset)) {
      const DWORD error = GetLastError();
      // Drops the space made for bytes that never came, so only what was read is left.
      bytes.resize(got);
      // With an offset given, a read at or past the end fails with this code, which is the normal
      // end of the file here.
      return error == ERROR_HANDLE_EOF ? 0 : error;
    }
    bytes.resize(got + count);
    if (count == 0) break;
  }
  return 0;
}

}  // namespace korvale
