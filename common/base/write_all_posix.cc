/*
 * Repeats write() until all bytes are out, retrying after a signal and sleeping in poll() while a
 * non-blocking descriptor is full.
 */
#include "base/write_all_posix.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace korvale {

namespace {

// Waits until the descriptor takes output again.
bool wait_writable(int descriptor) {
  pollfd wanted{descriptor, POLLOUT, 0};
  int ready;
  do {
    ready = poll(&wanted, 1, -1);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

}  // namespace

bool write_all(int descriptor, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(descriptor, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // poll() may overwrite errno, so the write's own error is kept for the caller.
      const int error = errno;
      if (wait_writable(descriptor)) continue;
      errno = error;
      return false;
    }
    if (written <= 0) return false;
    // Moves past what was taken: 10 bytes with 4 written leave 6 to go.
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace korvale
