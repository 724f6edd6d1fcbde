#include "os/posix_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace korvale {

namespace {

// open(2) takes its mode as a variable argument, which no pointer can name.
int system_open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

constexpr PosixCalls system_table{system_open, ::fsync, ::rename, ::link, ::unlink, ::mkdir, ::rmdir};

}  // namespace

// Older C libraries have the stat calls only as inline wrappers, which no
// pointer can name.
int system_stat(const char* path, struct stat* status) { return ::stat(path, status); }
int system_lstat(const char* path, struct stat* status) { return ::lstat(path, status); }
int system_fstat(int descriptor, struct stat* status) { return ::fstat(descriptor, status); }

// Both in place before any code runs.
const PosixCalls system_calls = system_table;
PosixCalls posix_calls = system_table;

}  // namespace korvale
