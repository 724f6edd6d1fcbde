#pragma once

// The system calls on whose order the store of originals relies to last
// through a crash or a power cut: the opens, the flushes, and the making,
// linking, renaming and removing of files and folders. The store's file work and the
// atomic replacement make them through this table, which holds the system's
// own calls; a test swaps entries to see the calls in order or to make one
// fail, and puts them back. The looks at a file's type and size are here
// too, so that a test can make one fail: the folder names, the byte read and
// the atomic replacement make them through the table.

#include <sys/stat.h>
#include <sys/types.h>

namespace korvale {

/// The system's own stat(2), lstat(2) and fstat(2).
int system_stat(const char* path, struct stat* status);
int system_lstat(const char* path, struct stat* status);
int system_fstat(int descriptor, struct stat* status);

struct PosixCalls {
  /// open(2), of a file or of a folder.
  int (*open)(const char* path, int flags, mode_t mode);
  int (*fsync)(int descriptor);
  int (*rename)(const char* from, const char* to);
  /// link(2): a second name for a file.
  int (*link)(const char* from, const char* to);
  int (*unlink)(const char* path);
  int (*mkdir)(const char* path, mode_t mode);
  int (*rmdir)(const char* path);
  /// The looks at a file are the system's own unless given, so that a table
  /// of the calls above alone (a test of their order) looks the system's way.
  int (*stat)(const char* path, struct stat* status) = system_stat;
  int (*lstat)(const char* path, struct stat* status) = system_lstat;
  int (*fstat)(int descriptor, struct stat* status) = system_fstat;
};

/// The system's own calls.
extern const PosixCalls system_calls;

/// The calls in force: the system's own unless a test swapped some.
extern PosixCalls posix_calls;

}  // namespace korvale
