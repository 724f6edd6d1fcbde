// The built-in COPY and ERASE on Windows' folders, by the same meaning of a
// line as on every platform (line_effects.h): names matched on their long
// names, every file taken whatever its attributes.
//
// A file is replaced whole: its bytes go into a new file in the destination's
// own folder, written through to the disk, which is renamed over the old one
// (MoveFileExW, replacing it, written through) once complete
// (replacement_file_win32.h); a failure, a full disk or a killed run leaves
// the old file as it was. The copy has the source's bytes and modification
// time, and the attributes of the file it replaces (read-only, hidden,
// system), as the native copy has the permissions of the file it replaces;
// a read-only file is replaced and erased as any other.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/utf8_win32.h"
#include "base/win32.h"
#include "commands/builtin.h"
#include "commands/interpreter_win32.h"
#include "names/folder_names_win32.h"
#include "os/file_facts_win32.h"
#include "os/replacement_file_win32.h"

namespace korvale {

namespace {

/// The attributes a copy takes over from the file it replaces.
constexpr DWORD carried_attributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

std::wstring path_of(const std::string& folder, const std::string& name) {
  return joined(wide_from_utf8(folder), wide_from_utf8(name));
}

Status failed(DWORD error) { return Status::failed(reason_of(error)); }

/// Copies the bytes of `from` to the end of `to`; 0 or the system's error.
DWORD copy_bytes(HANDLE from, ReplacementFile& to) {
  std::vector<char> buffer(std::size_t{1} << 16);
  for (;;) {
    DWORD count = 0;
    if (!ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &count, nullptr)) return GetLastError();
    if (count == 0) return 0;
    if (const DWORD error = to.write(std::string_view(buffer.data(), count)); error != 0) return error;
  }
}

class Win32FileWork : public FileWork {
 public:
  /// `names`, when given, is told of every file written or erased.
  explicit Win32FileWork(Win32FolderNames* names) : names_(names) {}

  Status replace_whole(const std::string& from_folder, const std::string& from_name, const std::string& to_folder,
                       const std::string& to_name) override {
    const std::wstring from = path_of(from_folder, from_name);
    const std::wstring to = path_of(to_folder, to_name);
    const OwnedHandle source(CreateFileW(from.c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (source.get() == INVALID_HANDLE_VALUE) return failed(GetLastError());
    FileFacts facts;
    if (!file_facts(source.get(), facts)) return failed(GetLastError());
    if ((facts.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Status::failed("Not a regular file");

    const DWORD replaced = GetFileAttributesW(to.c_str());
    if (replaced != INVALID_FILE_ATTRIBUTES && (replaced & FILE_ATTRIBUTE_DIRECTORY) != 0)
      return Status::failed("Is a directory");
    ReplacementFile copy(to);
    DWORD error = copy.error();
    if (error == 0) error = copy_bytes(source.get(), copy);
    // The modification time only: a new file's creation is now.
    if (error == 0 && !SetFileTime(copy.handle(), nullptr, nullptr, &facts.written))
      error = GetLastError();
    if (error == 0) error = copy.commit(to, ReadOnlyTarget::replaced);
    if (error != 0) return failed(error);
    if (names_ != nullptr) names_->added(wide_from_utf8(to_folder), to_name);
    if (replaced != INVALID_FILE_ATTRIBUTES && (replaced & carried_attributes) != 0) {
      // The bytes are in place; attributes that cannot be set again are no
      // failure of the copy.
      SetFileAttributesW(to.c_str(), (replaced & carried_attributes) | FILE_ATTRIBUTE_ARCHIVE);
    }
    return Status::done();
  }

  Status erase_file(const std::string& folder, const std::string& name) override {
    const std::wstring path = path_of(folder, name);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A file gone since the folder was read is as good as erased.
    const DWORD error = delete_standing(path);
    if (error == 0) {
      if (names_ != nullptr) names_->removed(wide_from_utf8(folder), name);
      return Status::done();
    }
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
        (GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY) != 0) {
      return Status::failed("The file is read-only, and its attribute could not be cleared");
    }
    return failed(error);
  }

 private:
  Win32FolderNames* names_;
};

class Win32Builtin : public Interpreter {
 public:
  Win32Builtin(NameLookup& names, Say say, Win32FolderNames* kept)
      : work_(kept), builtin_(names, work_, std::move(say)) {}
  int execute(const Command& command) override { return builtin_.execute(command); }
  int execute_planned(const Command& command, const LineEffects& effects) override {
    return builtin_.execute_planned(command, effects);
  }
  std::string failure_reason() const override { return builtin_.failure_reason(); }
  bool copies_exactly() const override { return true; }

 private:
  Win32FileWork work_;
  BuiltinInterpreter builtin_;
};

}  // namespace

std::unique_ptr<FileWork> make_win32_file_work(Win32FolderNames* kept) {
  return std::make_unique<Win32FileWork>(kept);
}

std::unique_ptr<Interpreter> make_win32_builtin(NameLookup& names, Say say, Win32FolderNames* kept) {
  return std::make_unique<Win32Builtin>(names, std::move(say), kept);
}

}  // namespace korvale
