#pragma once

// One program at a time on a folder: an exclusive lock that a process holds
// on a folder while it changes the folder's files. The system releases it
// when the process ends in any way, so a killed run leaves no stale lock, and
// the folder holds no trace of it (no lock file).

#include <memory>
#include <string>

namespace korvale {

class FolderLocks {
 public:
  virtual ~FolderLocks() = default;

  /// Takes the exclusive lock on `folder` (a folder as NameLookup::find gives
  /// it) and holds it while this object lives. The lock is on the folder
  /// itself, however its text is written (relative, with "." or "..", through
  /// a link). True when this process holds it, also when it held it already;
  /// false when another process holds it. FatalError when the folder cannot
  /// be locked at all.
  virtual bool lock(const std::string& folder) = 0;
};

/// This platform's locks: on POSIX flock(2) on the folder, on Windows a
/// named mutex of the folder's final path.
std::unique_ptr<FolderLocks> make_folder_locks();

}  // namespace korvale
