#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/exit_cleanup_posix.h"
#include "base/write_all_posix.h"
#include "files/atomic_replace.h"
#include "names/name_cache_posix.h"
#include "os/descriptor_posix.h"
#include "os/replacement_file_posix.h"
#include "runs/log_file.h"

namespace korvale {

namespace {

constexpr std::size_t path_capacity = 4096;
// How the log is opened: a link is not followed, a FIFO is not waited on.
constexpr int log_flags = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
constexpr std::string_view not_plain_reason = "not a plain file";

// Whether what `descriptor` opened is a plain log: a regular file with no
// other name. Async-signal-safe.
bool opened_plain(int descriptor, struct stat* status) {
  return fstat(descriptor, status) == 0 && S_ISREG(status->st_mode) && status->st_nlink == 1;
}

constexpr std::size_t line_capacity = 2048;

// What the clean-up step writes: plain data, prepared before, so that the
// step makes only async-signal-safe calls.
struct InterruptRecord {
  char path[path_capacity] = {};
  char program[line_capacity] = {};
  // Local time is UTC moved by this many seconds, as it was when prepared.
  long utc_offset = 0;
};

bool copy_text(char* to, std::size_t capacity, std::string_view text) {
  if (text.size() >= capacity) return false;
  if (!text.empty()) std::memcpy(to, text.data(), text.size());
  to[text.size()] = '\0';
  return true;
}

// Writes `value` with `digits` digits at `to`. Async-signal-safe.
char* put_number(char* to, long value, int digits) {
  for (int i = digits - 1; i >= 0; --i) {
    to[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return to + digits;
}

// "YYYY-MM-DD hh:mm:ss" for seconds since 1970, in 19 characters, without
// the C library's time calls, which a handler may not make.
void put_time(char* to, long seconds) {
  long days = seconds / 86400;
  long rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Days to a civil date (proleptic Gregorian).
  days += 719468;
  const long era = (days >= 0 ? days : days - 146096) / 146097;
  const long day_of_era = days - era * 146097;
  const long year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const long shifted_month = (5 * day_of_year + 2) / 153;
  const long day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
  const long month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  const long year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  char* at = put_number(to, year, 4);
  *at++ = '-';
  at = put_number(at, month, 2);
  *at++ = '-';
  at = put_number(at, day, 2);
  *at++ = ' ';
  at = put_number(at, rest / 3600, 2);
  *at++ = ':';
  at = put_number(at, rest / 60 % 60, 2);
  *at++ = ':';
  put_number(at, rest % 60, 2);
}

const char* signal_name(int signal_number) {
  switch (signal_number) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGQUIT:
      return "SIGQUIT";
    default:
      return "a signal";
  }
}

// Async-signal-safe: "<time> <program>: interrupted by <signal>" in a buffer
// on the stack, written with one write in append mode.
void write_interrupt_record(const InterruptRecord& prepared, int signal_number) {
  if (prepared.path[0] == '\0') return;
  char line[line_capacity + 64];
  std::size_t length = 0;
  const auto put = [&](const char* text) {
    while (*text != '\0') line[length++] = *text++;
  };
  put_time(line, static_cast<long>(time(nullptr)) + prepared.utc_offset);
  length = 19;
  put(" ");
  put(prepared.program);
  put(": interrupted by ");
  put(signal_name(signal_number));
  put("\n");
  // Only a log that is there: a store that went must not come back for it.
  const int descriptor = open(prepared.path, O_WRONLY | O_APPEND | log_flags);
  if (descriptor < 0) return;
  struct stat status {};
  if (opened_plain(descriptor, &status)) write_all(descriptor, line, length);
  close(descriptor);
}

long local_utc_offset() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return 0;
  return local.tm_gmtoff;
}

class PosixLogFile : public LogFile {
 public:
  ~PosixLogFile() override {
    // The step goes before the record it reads.
    step_.reset();
    let_go();
  }
  PosixLogFile() = default;
  PosixLogFile(const PosixLogFile&) = delete;
  PosixLogFile& operator=(const PosixLogFile&) = delete;

  std::string joined(const std::string& folder, std::string_view name) const override {
    return korvale::joined(folder, name);
  }

  Status append(const std::string& path, std::string_view record) override {
    // The log a run appends to is opened once, at its first record, and held
    // until this file work replaces or renames it, or appends elsewhere. A
    // held log that lost its name (the store was erased) is let go, so the
    // record goes where a new open puts it, as it would without holding.
    struct stat held_status {};
    if (held_ >= 0 && (held_path_ != path || !opened_plain(held_, &held_status))) let_go();
    if (held_ < 0) {
      let_go();
      Descriptor handle(open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | log_flags, 0666));
      if (!handle.valid()) return Status::failed(reason_of(errno));
      struct stat status {};
      if (!opened_plain(handle.get(), &status)) return Status::failed(std::string(not_plain_reason));
      held_ = handle.release();
      held_path_ = path;
    }
    if (!write_all(held_, record.data(), record.size())) {
      const int error = errno;
      let_go();
      return Status::failed(reason_of(error));
    }
    return Status::done();
  }

  LogTail read_tail(const std::string& path, std::size_t bound) override {
    LogTail tail;
    const Descriptor handle(open(path.c_str(), O_RDONLY | log_flags));
    if (!handle.valid()) {
      const int error = errno;
      if (error == ENOENT || error == ENOTDIR) return tail;
      // ELOOP: a link; ENXIO: a socket.
      if (error == ELOOP || error == ENXIO) {
        tail.kind = LogKind::not_plain;
      } else {
        tail.kind = LogKind::unreadable;
        tail.status = Status::failed(reason_of(error));
      }
      return tail;
    }
    struct stat status {};
    if (!opened_plain(handle.get(), &status)) {
      tail.kind = LogKind::not_plain;
      return tail;
    }
    tail.kind = LogKind::plain;
    tail.size = static_cast<std::uint64_t>(status.st_size);
    const std::uint64_t start = tail_start(tail.size, bound);
    std::string bytes;
    if (const int error = read_from(handle.get(), start, tail.size - start, bytes); error != 0) {
      tail.status = Status::failed(reason_of(error));
      return tail;
    }
    tail.text = from_whole_line(std::move(bytes), start);
    return tail;
  }

  Renamed rename_unless_taken(const std::string& from, const std::string& to) override {
    if (from == held_path_ || to == held_path_) let_go();
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return Renamed::done;
    if (errno == EEXIST) return Renamed::name_taken;
    // A file system that cannot rename without replacing: the programs work
    // on a folder one at a time, so a look first does.
    if (errno != EINVAL && errno != ENOSYS) return Renamed::failed;
    struct stat status {};
    if (lstat(to.c_str(), &status) == 0) return Renamed::name_taken;
    if (errno != ENOENT) return Renamed::failed;
    return rename(from.c_str(), to.c_str()) == 0 ? Renamed::done : Renamed::failed;
  }

  Status replace(const std::string& path, std::string_view text) override {
    if (path == held_path_) let_go();
    ReplacementFile file(path, 0666);
    if (file.error() != 0) return Status::failed(reason_of(file.error()));
    int error = file.write(text);
    if (error == 0) error = file.commit(path).error;
    if (error != 0) return Status::failed(reason_of(error));
    return Status::done();
  }

  std::string now() override {
    const std::time_t seconds = std::time(nullptr);
    std::tm local{};
    char text[32] = {};
    if (localtime_r(&seconds, &local) == nullptr ||
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0) {
      return "0000-00-00 00:00:00";
    }
    return text;
  }

  void on_interrupt(const std::string& path, std::string_view program) override {
    const HeldCleanupSignals held;
    InterruptRecord& prepared = prepared_;
    const bool fits = copy_text(prepared.path, path_capacity, path) &&
                      copy_text(prepared.program, line_capacity, program);
    if (!fits) prepared = InterruptRecord{};
    prepared.utc_offset = local_utc_offset();
    if (!step_) {
      step_ = std::make_unique<CleanupStep>(CleanupStage::after_terminal, &PosixLogFile::on_signal, this);
    }
  }

 private:
  static void on_signal(void* context, int signal_number) {
    // At exit nothing was interrupted.
    if (signal_number == 0) return;
    write_interrupt_record(static_cast<PosixLogFile*>(context)->prepared_, signal_number);
  }

  void let_go() {
    if (held_ >= 0) close(held_);
    held_ = -1;
    held_path_.clear();
  }

  InterruptRecord prepared_;
  std::unique_ptr<CleanupStep> step_;
  /// The log appended to, held open between records.
  int held_ = -1;
  std::string held_path_;
};

}  // namespace

std::unique_ptr<LogFile> make_system_log_file() { return std::make_unique<PosixLogFile>(); }

}  // namespace korvale
