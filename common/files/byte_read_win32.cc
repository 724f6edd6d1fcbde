#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "base/fatal_error.h"
#include "base/win32.h"
#include "files/byte_read.h"
#include "files/system_files_win32.h"
#include "os/look_win32.h"

namespace korvale {

namespace {

[[noreturn]] void fail_for(DWORD error, const std::wstring& name) {
  switch (error) {
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      throw FatalError("Path not found");
    case ERROR_ACCESS_DENIED: {
      // A folder cannot be opened as a file; that is no question of rights.
      const DWORD attributes = GetFileAttributesW(name.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        throw FatalError("Path/File access error");
      }
      throw FatalError("Permission denied");
    }
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      throw FatalError("Permission denied");
    default:
      throw FatalError("Path/File access error");
  }
}

class Win32ByteReader : public ByteReader {
 public:
  explicit Win32ByteReader(const unsigned long* lines_run) : lines_run_(lines_run) {}

  int read_byte(const std::string& file, long position) override;

  bool file_exists(const std::string& file) override {
    return is_file(attributes_of(Looked::file, wide_from_cp1252(file)));
  }

  std::optional<long> file_size(const std::string& file) override {
    const std::wstring name = wide_from_cp1252(file);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data)) {
      const DWORD error = GetLastError();
      // No size left untold for an error: it would pass for a whole file.
      if (!nothing_there(error)) cannot_look(Looked::file, name, error);
      return std::nullopt;
    }
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
    return static_cast<long>((static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
  }

  bool folder_exists(const std::string& folder) override {
    return is_folder(attributes_of(Looked::folder, wide_from_cp1252(folder)));
  }

 private:
  /// The bytes of the files read whole since the last command line, by name.
  struct Read {
    unsigned long lines;
    std::string bytes;
  };

  /// The count of the lines run so far, or nullptr when no one tells it:
  /// then every read reads the file again.
  const unsigned long* lines_run_;
  std::map<std::wstring, Read> read_;
};

/// The byte at a 1-based position of bytes read, 0 past their end.
int byte_at(const std::string& bytes, long position) {
  return position >= 1 && static_cast<unsigned long>(position) <= bytes.size()
             ? static_cast<unsigned char>(bytes[static_cast<std::size_t>(position - 1)])
             : 0;
}

int Win32ByteReader::read_byte(const std::string& file, long position) {
  const std::wstring name = wide_from_cp1252(file);
  if (lines_run_ != nullptr) {
    if (!read_.empty() && read_.begin()->second.lines != *lines_run_) read_.clear();
    const auto known = read_.find(name);
    if (known != read_.end()) return byte_at(known->second.bytes, position);
  }
  // Read-only and OPEN_EXISTING: a missing file stays missing. Sharing every
  // access keeps the file free for the commands that copy over or erase it.
  const HANDLE handle =
      CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return 0;
    fail_for(error, name);
  }
  const OwnedHandle opened(handle);
  // A file of the size the programs read (a few hundred KB) is read whole
  // and closed; the reads that follow before the next line are answered
  // from its bytes. A larger one is read a byte at a time.
  if (lines_run_ != nullptr) {
    constexpr DWORD whole_file_most = DWORD{1} << 20;
    constexpr DWORD chunk = DWORD{1} << 16;
    // Read into a buffer left as it is: a small file costs no clearing of a
    // whole chunk.
    const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(chunk);
    std::string bytes;
    DWORD count = 0;
    do {
      if (!ReadFile(opened.get(), buffer.get(), chunk, &count, nullptr)) {
        const DWORD error = GetLastError();
        if (error != ERROR_HANDLE_EOF) fail_for(error, name);
        count = 0;
      }
      bytes.append(buffer.get(), count);
    } while (count != 0 && bytes.size() < whole_file_most);
    if (bytes.size() < whole_file_most) {
      return byte_at(read_.insert_or_assign(name, Read{*lines_run_, std::move(bytes)}).first->second.bytes, position);
    }
  }
  if (position < 1) return 0;
  LARGE_INTEGER offset;
  offset.QuadPart = position - 1;
  // Past the end the pointer may stand; the read then gives nothing.
  if (!SetFilePointerEx(opened.get(), offset, nullptr, FILE_BEGIN)) fail_for(GetLastError(), name);
  unsigned char byte = 0;
  DWORD count = 0;
  if (!ReadFile(opened.get(), &byte, 1, &count, nullptr)) {
    const DWORD error = GetLastError();
    if (error == ERROR_HANDLE_EOF) return 0;
    fail_for(error, name);
  }
  return count == 1 ? byte : 0;
}

}  // namespace

std::unique_ptr<ByteReader> make_win32_byte_reader(const unsigned long* lines_run) {
  return std::make_unique<Win32ByteReader>(lines_run);
}

}  // namespace korvale
