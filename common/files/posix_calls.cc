#include "posix_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace korvale {

namespace {

// open(2) takes its mode as a variable argument, which no pointer can name.
int system_open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

constexpr PosixCalls system_table{system_open, ::fsync,  ::syncfs, ::rename,
                                  ::link,      ::unlink, ::mkdir,  ::rmdir};

}  // namespace

// Both in place before any code runs.
const PosixCalls system_calls = system_table;
PosixCalls posix_calls = system_table;

}  // namespace korvale
