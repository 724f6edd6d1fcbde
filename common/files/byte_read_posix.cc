#include "files/byte_read_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include "base/fatal_error.h"
#include "base/text.h"
#include "names/name_cache_posix.h"
#include "os/posix_calls.h"

namespace korvale {

namespace {

/// What the byte read tells of an error while `path` is opened or read: a
/// name that is no folder on the way, no right to read, or no file are the
/// program's own errors; any other is an error of the file system, told
/// with the system's reason.
[[noreturn]] void fail_for(int error, const std::string& path) {
  if (error == ENOTDIR) throw FatalError("Path not found");
  if (error == EACCES || error == EPERM) throw FatalError("Permission denied");
  if (error == EISDIR || error == ENXIO || error == ENODEV || error == ELOOP)
    throw FatalError("Path/File access error");
  throw FatalError("The file " + path + " could not be read", std::strerror(error));
}

/// Reads a regular file from its start, `most` bytes at most; 0 or an errno
/// value. A read that gives fewer bytes than asked is the file's end.
int read_start(int descriptor, std::uint64_t most, std::string& bytes) {
  constexpr std::uint64_t chunk = std::uint64_t{1} << 16;
  // Read into a buffer left as it is, not into the string: a file of a few
  // hundred bytes costs no clearing of a whole chunk.
  const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(chunk);
  bytes.clear();
  while (bytes.size() < most) {
    const std::size_t got = bytes.size();
    const std::size_t asked = static_cast<std::size_t>(std::min(chunk, most - got));
    const ssize_t count = pread(descriptor, buffer.get(), asked, static_cast<off_t>(got));
    if (count < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.append(buffer.get(), static_cast<std::size_t>(count));
    if (static_cast<std::size_t>(count) < asked) break;
  }
  return 0;
}

}  // namespace

bool PosixByteReader::file_exists(const std::string& file) {
  const HostName host = names_.find(file);
  return host.exists && !host.name.empty() && names_.is_file(host.folder, host.name);
}

bool PosixByteReader::folder_exists(const std::string& folder) {
  const HostName host = names_.find(folder);
  return host.exists && (host.name.empty() || names_.is_folder(host.folder, host.name));
}

std::optional<long> PosixByteReader::file_size(const std::string& file) {
  const HostName host = names_.find(file);
  if (!host.exists) return std::nullopt;
  struct stat status {};
  if (posix_calls.stat(host.path.c_str(), &status) != 0) {
    // Gone since the folder was read: no size to tell. Any other error is
    // no answer, and a size left untold would pass for a whole file.
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    throw FatalError("The file " + host.path + " could not be read", std::strerror(errno));
  }
  if (!S_ISREG(status.st_mode)) return std::nullopt;
  return static_cast<long>(status.st_size);
}

std::string PosixByteReader::where_looked_for(const std::string& folder) {
  const bool drive = folder.size() >= 2 && folder[1] == ':' &&
                     ((folder[0] >= 'A' && folder[0] <= 'Z') || (folder[0] >= 'a' && folder[0] <= 'z'));
  if (!drive) return {};
  const std::string prefix = wine_prefix();
  return "It was looked for in " + cp1252_from_utf8(names_.find(folder).path) +
         "\n(WINEPREFIX chooses the Wine prefix, now " + cp1252_from_utf8(prefix) + ").";
}

int PosixByteReader::read_byte(const std::string& file, long position) {
  const HostName host = names_.find(file);
  if (!host.folder_found) throw FatalError("Path not found");
  if (!host.exists) return 0;
  const unsigned long long changes = names_.changes_of(host.folder, host.name);
  const auto known = read_.find(host.path);
  if (known != read_.end() && known->second.changes == changes) {
    const std::string& bytes = known->second.bytes;
    return position >= 1 && static_cast<unsigned long>(position) <= bytes.size()
               ? static_cast<unsigned char>(bytes[static_cast<std::size_t>(position - 1)])
               : 0;
  }
  // Asked before the open, since a lookup may throw.
  const bool known_file = names_.is_file(host.folder, host.name);
  // Read-only and never O_CREAT: a missing file stays missing. O_NONBLOCK
  // keeps a FIFO from blocking the open; it reads as an access error.
  const int descriptor = open(host.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (descriptor < 0) {
    // Gone since it was looked up (or a link to nothing): no byte to read.
    if (errno == ENOENT) return 0;
    fail_for(errno, host.path);
  }
  // Closed before any error is thrown, so no file stays open. A file the
  // folder's names know is read at once; anything else (a folder, a FIFO, a
  // name in a folder that cannot be listed) is asked of the system.
  // Larger files than the programs read (their data files are a few hundred
  // KB) are read a byte at a time, as they come.
  constexpr std::uint64_t whole_file_most = std::uint64_t{1} << 20;
  int error = 0;
  unsigned char byte = 0;
  ssize_t count = 0;
  std::string bytes;
  struct stat status {};
  if (!known_file) {
    if (posix_calls.fstat(descriptor, &status) != 0) {
      error = errno;
    } else if (!S_ISREG(status.st_mode)) {
      error = EISDIR;
    }
  }
  if (error == 0) error = read_start(descriptor, whole_file_most, bytes);
  const bool whole = error == 0 && bytes.size() < whole_file_most;
  if (error == 0 && !whole && position >= 1) {
    do {
      count = pread(descriptor, &byte, 1, static_cast<off_t>(position - 1));
    } while (count < 0 && errno == EINTR);
    if (count < 0) error = errno;
  }
  close(descriptor);
  if (error != 0) fail_for(error, host.path);
  if (!whole) return count == 1 ? byte : 0;
  const std::string& kept = read_.insert_or_assign(host.path, Read{changes, std::move(bytes)}).first->second.bytes;
  return position >= 1 && static_cast<unsigned long>(position) <= kept.size()
             ? static_cast<unsigned char>(kept[static_cast<std::size_t>(position - 1)])
             : 0;
}

}  // namespace korvale
