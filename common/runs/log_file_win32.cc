#include <cstdio>
#include <string>

#include "base/utf8_win32.h"
#include "base/win32.h"
#include "os/file_facts_win32.h"
#include "os/replacement_file_win32.h"
#include "runs/log_file.h"

namespace korvale {

namespace {

/// The lock of what a handler of the console's events reads, held while
/// it lives (the standard mutex is missing in this runtime).
class Exclusive {
 public:
  explicit Exclusive(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
  ~Exclusive() { ReleaseSRWLockExclusive(&lock_); }
  Exclusive(const Exclusive&) = delete;
  Exclusive& operator=(const Exclusive&) = delete;

 private:
  SRWLOCK& lock_;
};

// Whether the handle opened a plain log: a file on a disk, not a folder or a
// reparse point, with no other name. `size` gets its size.
bool opened_plain(HANDLE handle, std::uint64_t* size) {
  if (GetFileType(handle) != FILE_TYPE_DISK) return false;
  FileFacts facts;
  if (!file_facts(handle, facts)) return false;
  constexpr DWORD not_file = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
  if ((facts.attributes & not_file) != 0 || facts.links != 1) return false;
  if (size != nullptr) *size = static_cast<std::uint64_t>(facts.size);
  return true;
}

/// The event of the console that ends the process, as the log names it.
const char* event_name(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      return "Ctrl-C";
    case CTRL_BREAK_EVENT:
      return "Ctrl-Break";
    case CTRL_CLOSE_EVENT:
      return "the console closing";
    default:
      return "the session ending";
  }
}

/// What an event of the console that ends the process appends to the log,
/// set by on_interrupt(): the handler runs in a thread of its own.
struct InterruptRecord {
  SRWLOCK guard = SRWLOCK_INIT;
  std::wstring path;
  std::string program;
  bool registered = false;
};

InterruptRecord& interrupt_record() {
  static InterruptRecord record;
  return record;
}

// Called before the handler of the notice (console/interrupt_notice.h),
// which was registered before it and ends the process; this one lets it.
BOOL WINAPI record_interrupt(DWORD event) {
  InterruptRecord& record = interrupt_record();
  std::wstring path;
  std::string line;
  {
    const Exclusive lock(record.guard);
    if (record.path.empty()) return FALSE;
    path = record.path;
    SYSTEMTIME local{};
    GetLocalTime(&local);
    char time[32] = {};
    std::snprintf(time, sizeof time, "%04u-%02u-%02u %02u:%02u:%02u", local.wYear, local.wMonth, local.wDay,
                  local.wHour, local.wMinute, local.wSecond);
    line = std::string(time) + " " + record.program + ": interrupted by " + event_name(event) + "\n";
  }
  // Only a log that is there: a store that went must not come back for it.
  const HANDLE handle = CreateFileW(path.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return FALSE;
  const OwnedHandle owned(handle);
  if (opened_plain(handle, nullptr)) write_all(handle, line.data(), line.size());
  return FALSE;
}

class Win32LogFile : public LogFile {
 public:
  std::string joined(const std::string& folder, std::string_view name) const override {
    return utf8_from_wide(korvale::joined(wide_from_utf8(folder), wide_from_utf8(name)));
  }

  Status append(const std::string& path, std::string_view record) override {
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end,
    // as O_APPEND does. A reparse point is opened itself, not followed.
    const HANDLE handle =
        CreateFileW(wide_from_utf8(path).c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Status::failed(reason_of(GetLastError()));
    const OwnedHandle owned(handle);
    if (!opened_plain(handle, nullptr)) return Status::failed("not a plain file");
    if (!write_all(handle, record.data(), record.size())) return Status::failed(reason_of(GetLastError()));
    return Status::done();
  }

  LogTail read_tail(const std::string& path, std::size_t bound) override {
    LogTail tail;
    // Backup semantics: a folder under the log's name opens, and is told.
    const HANDLE handle = CreateFileW(
        wide_from_utf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
        tail.kind = LogKind::unreadable;
        tail.status = Status::failed(reason_of(error));
      }
      return tail;
    }
    const OwnedHandle owned(handle);
    std::uint64_t size = 0;
    if (!opened_plain(handle, &size)) {
      tail.kind = LogKind::not_plain;
      return tail;
    }
    tail.kind = LogKind::plain;
    tail.size = size;
    const std::uint64_t start = tail_start(size, bound);
    std::string bytes;
    if (const DWORD error = read_from(handle, start, size - start, bytes); error != 0) {
      tail.status = Status::failed(reason_of(error));
      return tail;
    }
    tail.text = from_whole_line(std::move(bytes), start);
    return tail;
  }

  Renamed rename_unless_taken(const std::string& from, const std::string& to) override {
    // Without MOVEFILE_REPLACE_EXISTING a name that is taken stays as it is;
    // a reparse point is renamed itself.
    if (MoveFileExW(wide_from_utf8(from).c_str(), wide_from_utf8(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
      return Renamed::done;
    }
    const DWORD error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? Renamed::name_taken
                                                                       : Renamed::failed;
  }

  Status replace(const std::string& path, std::string_view text) override {
    const std::wstring to = wide_from_utf8(path);
    ReplacementFile file(to);
    DWORD error = file.error();
    if (error == 0) error = file.write(text);
    if (error == 0) error = file.commit(to);
    return error == 0 ? Status::done() : Status::failed(reason_of(error));
  }

  std::string now() override {
    SYSTEMTIME local{};
    GetLocalTime(&local);
    char text[32] = {};
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", local.wYear, local.wMonth, local.wDay,
                  local.wHour, local.wMinute, local.wSecond);
    return text;
  }

  // Ctrl-C, Ctrl-Break and a closed console come to a handler of the
  // console's events, in a thread of their own.
  void on_interrupt(const std::string& path, std::string_view program) override {
    InterruptRecord& record = interrupt_record();
    const Exclusive lock(record.guard);
    record.path = path.empty() ? std::wstring() : wide_from_utf8(path);
    record.program = program;
    if (!record.registered && !path.empty()) record.registered = SetConsoleCtrlHandler(&record_interrupt, TRUE) != 0;
  }
};

}  // namespace

std::unique_ptr<LogFile> make_system_log_file() { return std::make_unique<Win32LogFile>(); }

}  // namespace korvale
