#pragma once

// A file that takes the place of another whole: made beside the file it
// replaces under a temporary name of the process's own (temporary_name.h)
// or one the caller gives, written through to the disk
// (FILE_FLAG_WRITE_THROUGH), then committed by a rename over its target
// (MoveFileExW, written through too) or rolled back: deleted. A reader of the
// folder sees the old file or the whole new one.
//
// While its handle is open the file is marked for deletion through that
// handle (FileDispositionInfo): the system deletes it when the handle closes,
// which it does for a process that is ended too (Ctrl+C, TerminateProcess, a
// crash), so a killed run leaves no half of a file where the file system
// keeps the mark (NTFS, FAT, Wine's folders). FILE_FLAG_DELETE_ON_CLOSE does
// the same but cannot be taken back, and a file to commit must stay; the mark
// is cleared just before the rename, and set again when the rename fails. A
// removal at the next boot (MOVEFILE_DELAY_UNTIL_REBOOT) takes an
// administrator, and would leave the file until then. Where the mark is
// refused, the file is still deleted on every failure the process sees.
//
// A file marked so cannot be opened by any other handle: one that is read
// before its commit (the store's new list) is closed first, and is an
// ordinary file from then on, which a killed run leaves; a later file made
// under its name deletes it first. While it is open the file shares nothing
// but its deletion, which the rename takes.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/win32.h"

namespace korvale {

/// What a rename over a read-only file does.
enum class ReadOnlyTarget {
  /// Fails, as the system does.
  refused,
  /// Takes its place: the attribute goes for the rename, and is back when
  /// the rename fails.
  replaced,
};

/// Deletes a file, read-only or not; 0 when it is gone or was not there,
/// else the system's error (a read-only file keeps its attribute then).
DWORD delete_standing(const std::wstring& path);

/// Renames `from` over `to` (MOVEFILE_REPLACE_EXISTING, written through);
/// 0 or the system's error.
DWORD rename_over(const std::wstring& from, const std::wstring& to, ReadOnlyTarget read_only);

class ReplacementFile {
 public:
  /// Made in the folder of `target` under a temporary name.
  explicit ReplacementFile(const std::wstring& target);

  /// Made under `path`, a name the caller gives it beside its target (such
  /// as the store's "manifest.new"): a file that stands there, read-only or
  /// not, is deleted first.
  struct Named {
    std::wstring path;
  };
  explicit ReplacementFile(Named temporary);

  /// Rolls back what was not committed.
  ~ReplacementFile();

  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  /// 0 when the file was made, else the system's error; a file that could
  /// not be made is neither written nor committed.
  DWORD error() const { return error_; }
  const std::wstring& path() const { return path_; }
  /// Open for writing until the commit or the roll-back.
  HANDLE handle() const { return handle_; }

  /// Writes all of `bytes` at the current offset; 0 or the system's error.
  DWORD write(std::string_view bytes);
  /// Brings the file's own data (its size, times) to the disk, which the
  /// write-through leaves in the cache; 0 or the system's error.
  DWORD flush();
  /// Takes the mark off and closes the handle; the commit and the roll-back
  /// then go by the file's name. 0 or the system's error (the file is
  /// rolled back then).
  DWORD close();

  /// Renames the new file over `target` and closes it if open; 0 or the system's
  /// error. A commit that fails rolls back.
  DWORD commit(const std::wstring& target, ReadOnlyTarget read_only = ReadOnlyTarget::refused);
  /// Deletes the new file; 0 or the system's error. Does nothing once
  /// committed or rolled back.
  DWORD roll_back();

 private:
  void make(bool given_name);
  /// Sets or clears the mark for deletion at the close; whether it holds.
  bool mark(bool deleted);

  std::wstring path_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  DWORD error_ = 0;
  bool marked_ = false;
  /// Made, and neither committed nor rolled back yet.
  bool standing_ = false;
};

/// Reads a file from `start` to its end, or `most` bytes when fewer,
/// through `handle` (not opened for overlapped work; its offset is left
/// past what was read); 0 or the system's error, with what was read until
/// then in `bytes`.
DWORD read_from(HANDLE handle, std::uint64_t start, std::uint64_t most, std::string& bytes);

}  // namespace korvale
