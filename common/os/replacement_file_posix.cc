#include "os/replacement_file_posix.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/exit_cleanup_posix.h"
#include "base/temporary_name.h"
#include "base/write_all_posix.h"
#include "os/descriptor_posix.h"
#include "os/posix_calls.h"

namespace korvale {

namespace {

// More than the programs ever have at once: a COPY's, the log's, the
// store's list and digest cache.
constexpr int capacity = 8;

// The list of the files not yet committed, for the clean-up: plain data,
// changed only with the signals held back, so that a handler may read it.
struct Slot {
  char path[PATH_MAX] = {};
  volatile sig_atomic_t active = 0;
  // A forked child has the list too; only the process that made a file
  // removes it.
  pid_t owner = 0;
};
Slot slots[capacity];
int active_count = 0;
// How many ReplacementBatch objects live.
int batches = 0;
// Pushed while any file is on the list or a batch lives, and never
// destroyed with the statics: at exit it must still be there to run.
CleanupStep* removal = nullptr;

// This process's id, asked once and again in a forked child.
pid_t process_id() {
  static pid_t self = [] {
    pthread_atfork(nullptr, nullptr, [] { self = getpid(); });
    return getpid();
  }();
  return self;
}

// Async-signal-safe: the system's own unlink, whatever the table holds.
void remove_listed(void*, int) {
  const pid_t self = getpid();
  for (Slot& slot : slots) {
    if (slot.active && slot.owner == self) unlink(slot.path);
    slot.active = 0;
  }
}

/// Takes a free slot for `path`, not active yet; -1 when none is free or
/// the path is too long (errno says which). With the signals held.
int take_slot(const std::string& path) {
  if (path.size() >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return -1;
  }
  for (int i = 0; i < capacity; ++i) {
    if (slots[i].active || slots[i].path[0] != '\0') continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].owner = process_id();
    return i;
  }
  errno = EMFILE;
  return -1;
}

/// Puts the slot on the list: from here a signal removes what stands under
/// its path. The clean-up is pushed first.
void activate(int slot) {
  if (active_count++ == 0 && batches == 0) removal = new CleanupStep(CleanupStage::files, remove_listed);
  // The path is whole before a handler may read it.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  slots[slot].active = 1;
}

/// Gives the slot up; `was_active` says whether it counted.
void release(int slot, bool was_active) {
  slots[slot].active = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  slots[slot].path[0] = '\0';
  if (was_active && --active_count == 0 && batches == 0) delete std::exchange(removal, nullptr);
}

constexpr int create_flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY;

}  // namespace

std::string folder_part(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return path.substr(0, slash + 1);
}

int flush_folder(const std::string& folder) {
  const Descriptor handle(posix_calls.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  if (!handle.valid() || posix_calls.fsync(handle.get()) != 0) return errno;
  return 0;
}

int read_from(int descriptor, std::uint64_t start, std::uint64_t most, std::string& bytes) {
  constexpr std::uint64_t chunk = std::uint64_t{1} << 16;
  bytes.clear();
  while (bytes.size() < most) {
    const std::size_t got = bytes.size();
    bytes.resize(got + static_cast<std::size_t>(std::min(chunk, most - got)));
    const ssize_t count =
        pread(descriptor, bytes.data() + got, bytes.size() - got, static_cast<off_t>(start + got));
    if (count < 0) {
      const int error = errno;
      bytes.resize(got);
      if (error == EINTR) continue;
      return error;
    }
    bytes.resize(got + static_cast<std::size_t>(count));
    if (count == 0) break;
  }
  return 0;
}

ReplacementFile::ReplacementFile(const std::string& target, mode_t bits) : path_(folder_part(target)) {
  make(false, bits);
}

ReplacementFile::ReplacementFile(In place, mode_t bits) : path_(std::move(place.folder)) { make(false, bits); }

ReplacementFile::ReplacementFile(Named temporary, mode_t bits) : path_(std::move(temporary.path)) {
  make(true, bits);
}

void ReplacementFile::make(bool given_name, mode_t bits) {
  static unsigned long counter = 0;
  const std::string folder = path_;
  // The name is on the list before the file is made, so that no signal can
  // come between the file made and the file listed; a signal that comes
  // first removes what is not there yet.
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (!given_name) path_ = folder + temporary_name(static_cast<unsigned long>(process_id()), ++counter);
    slot_ = take_slot(path_);
    if (slot_ < 0) {
      error_ = errno;
      return;
    }
    activate(slot_);
    if (given_name && posix_calls.unlink(path_.c_str()) != 0 && errno != ENOENT) {
      error_ = errno;
    } else {
      descriptor_ = posix_calls.open(path_.c_str(), create_flags, bits);
      if (descriptor_ >= 0) return;
      error_ = errno;
    }
    const HeldCleanupSignals held;
    release(std::exchange(slot_, -1), true);
    if (given_name || error_ != EEXIST) return;
  }
}

ReplacementBatch::ReplacementBatch() {
  const HeldCleanupSignals held;
  if (batches++ == 0 && active_count == 0) removal = new CleanupStep(CleanupStage::files, remove_listed);
}

ReplacementBatch::~ReplacementBatch() {
  const HeldCleanupSignals held;
  if (--batches == 0 && active_count == 0) delete std::exchange(removal, nullptr);
}

ReplacementFile::~ReplacementFile() { roll_back(); }

int ReplacementFile::write(std::string_view bytes) {
  if (descriptor_ < 0) return EBADF;
  if (write_all(descriptor_, bytes.data(), bytes.size())) return 0;
  return errno != 0 ? errno : EIO;
}

int ReplacementFile::flush() {
  if (descriptor_ < 0) return EBADF;
  return posix_calls.fsync(descriptor_) == 0 ? 0 : errno;
}

int ReplacementFile::close() {
  if (descriptor_ < 0) return 0;
  return ::close(std::exchange(descriptor_, -1)) == 0 ? 0 : errno;
}

Committed ReplacementFile::commit(const std::string& target, ReplacementFlush flush) {
  if (slot_ < 0) return {false, error_ != 0 ? error_ : ENOENT};
  int error = flush.file ? this->flush() : 0;
  if (const int closed = close(); error == 0) error = closed;
  if (error == 0) {
    // No signal needs to wait: once renamed, the new file's temporary name
    // names nothing, and a removal of it is no harm.
    if (posix_calls.rename(path_.c_str(), target.c_str()) == 0) {
      const bool last = active_count == 1 && batches == 0;
      if (last) {
        const HeldCleanupSignals held;
        release(std::exchange(slot_, -1), true);
      } else {
        release(std::exchange(slot_, -1), true);
      }
    } else {
      error = errno;
    }
  }
  if (error != 0) {
    roll_back();
    return {false, error};
  }
  return {true, flush.folder ? flush_folder(folder_part(target).empty() ? "." : folder_part(target)) : 0};
}

int ReplacementFile::roll_back() {
  close();
  if (slot_ < 0) return 0;
  const HeldCleanupSignals held;
  const int error = posix_calls.unlink(path_.c_str()) == 0 || errno == ENOENT ? 0 : errno;
  release(std::exchange(slot_, -1), true);
  return error;
}

}  // namespace korvale
