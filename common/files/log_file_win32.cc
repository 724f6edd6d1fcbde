/*
 * Appends to, reads and replaces the run log through Win32 calls, turning the interface's UTF-8
 * paths into wide ones on the way in. Each file operation opens its own handle and closes it
 * before returning, so the only state kept between calls is a counter for temporary names. A
 * failure comes back as a Status made from the system's error code, which has to be fetched before
 * another call can overwrite it.
 */
#include <cstdio>

#include "log_file.h"
#include "temporary_name.h"
#include "utf8_win32.h"
#include "win32.h"

namespace korvale {

namespace {

class Win32LogFile : public LogFile {
 public:
  std::string joined(const std::string& folder, std::string_view name) const override {
    // Qualified, because the member of the same name hides the free function here.
    return utf8_from_wide(korvale::joined(wide_from_utf8(folder), wide_from_utf8(name)));
  }

  Status append(const std::string& path, std::string_view record) override {
    // FILE_APPEND_DATA alone: every write goes to the end, as O_APPEND does.
    const HANDLE handle = CreateFileW(wide_from_utf8(path).c_str(), FILE_APPEND_DATA,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Status::failed(reason_of(GetLastError()));
    const OwnedHandle owned(handle);
    if (!write_all(handle, record.data(), record.size())) return Status::failed(reason_of(GetLastError()));
    return Status::done();
  }

  TextFile read(const std::string& path) override {
    TextFile file;
    const HANDLE handle = CreateFileW(wide_from_utf8(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      // A missing file or folder is no error: exists stays false. With any other error the log is
      // reported as existing but failed, so that a caller does not take an unreadable log for an
      // absent one.
      if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
        file.exists = true;
        file.status = Status::failed(reason_of(error));
      }
      return file;
    }
    const OwnedHandle owned(handle);
    file.exists = true;
    char buffer[1 << 14];
    for (;;) {
      DWORD count = 0;
      if (!ReadFile(handle, buffer, sizeof buffer, &count, nullptr)) {
        file.status = Status::failed(reason_of(GetLastError()));
        return file;
      }
      // A successful read of 0 bytes is the end of the file. A log of 40000 bytes comes in pieces
      // of 16384, 16384 and 7232, then 0.
      if (count == 0) return file;
      file.text.append(buffer, count);
    }
  }

  Status replace(const std::string& path, std::string_view text) override {
    const std::wstring to = wide_from_utf8(path);
    // "C:\EAW\runs.log" gives the folder "C:\EAW\", separator kept; a bare name gives an empty
    // one, hence the current directory. Staying beside the log keeps the rename within one folder.
    const std::size_t separator = to.find_last_of(L"\\/");
    const std::wstring folder =
        separator == std::wstring::npos ? std::wstring() : to.substr(0, separator + 1);
    // The process id separates programs that replace at the same time, the counter the calls of
    // this object; CREATE_NEW fails rather than overwrite a file already there.
    const std::wstring temporary = folder + wide_from_utf8(temporary_name(GetCurrentProcessId(), ++count_));
    DWORD error = ERROR_SUCCESS;
    {
      const HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle == INVALID_HANDLE_VALUE) return Status::failed(reason_of(GetLastError()));
      const OwnedHandle owned(handle);
      if (!write_all(handle, text.data(), text.size())) error = GetLastError();
    }
    if (error != ERROR_SUCCESS) {
      DeleteFileW(temporary.c_str());
      return Status::failed(reason_of(error));
    }
    if (!MoveFileExW(temporary.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      // Saved first, since the deletion may set an error of its own.
      error = GetLastError();
      DeleteFileW(temporary.c_str());
      return Status::failed(reason_of(error));
    }
    return Status::done();
  }

  std::string now() override {
    SYSTEMTIME local{};
    GetLocalTime(&local);
    char text[32] = {};
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", local.wYear, local.wMonth, local.wDay,
                  local.wHour, local.wMinute, local.wSecond);
    return text;
  }

  // The console's Ctrl+C ends the process without the clean-up of the POSIX
  // signals, so nothing is prepared here.
  void on_interrupt(const std::string&, std::string_view, std::string_view) override {}

 private:
  unsigned long count_ = 0;
};

}  // namespace

std::unique_ptr<LogFile> make_system_log_file() { return std::make_unique<Win32LogFile>(); }

}  // namespace korvale
