#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "base/utf8_win32.h"
#include "base/win32.h"
#include "commands/interpreter_win32.h"
#include "commands/last_line.h"

namespace korvale {

namespace {

constexpr const wchar_t* command_com = L"\\COMMAND.COM";

// COMSPEC as the environment holds it, or the root folder's COMMAND.COM of
// the current drive when there is no such entry.
std::wstring interpreter_path() {
  const DWORD size = GetEnvironmentVariableW(L"COMSPEC", nullptr, 0);
  if (size == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return command_com;
    return {};
  }
  std::vector<wchar_t> value(size);
  const DWORD length = GetEnvironmentVariableW(L"COMSPEC", value.data(), size);
  if (length == 0 || length >= size) return {};
  return std::wstring(value.data(), length);
}

// Why no interpreter could be started, for the line after the message.
std::string cannot_start(const std::wstring& program, DWORD error) {
  if (program == command_com) return "There is no COMMAND.COM to run the commands";
  std::string why = "COMSPEC names " + cp1252_from_wide(program) + ", which cannot be started";
  if (error != 0) why += ": " + reason_of(error);
  return why;
}

void make_inheritable(HANDLE handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
}

// Passes the child's output on to this console until the child and every
// program it started close their end, and gives its last line.
std::string relay(HANDLE from) {
  const HANDLE to = GetStdHandle(STD_OUTPUT_HANDLE);
  LastLine last;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    DWORD written = 0;
    for (DWORD at = 0; at < got && to != nullptr && to != INVALID_HANDLE_VALUE; at += written) {
      if (!WriteFile(to, buffer + at, got - at, &written, nullptr) || written == 0) break;
    }
    last.add(std::string_view(buffer, got));
  }
  return last.line();
}

// Whether a start that failed with this error may succeed when tried again:
// under Wine a start fails now and then for no lasting cause. A missing or
// refused program fails again, and at once.
bool may_pass_later(DWORD error) {
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND && error != ERROR_ACCESS_DENIED &&
         error != ERROR_BAD_EXE_FORMAT && error != ERROR_INVALID_NAME && error != ERROR_DIRECTORY &&
         error != ERROR_NOT_ENOUGH_MEMORY && error != ERROR_OUTOFMEMORY;
}

// Starts the program, named exactly, with the command line as its argument
// text; a start that failed never ran the line, so it is tried up to three
// times more, a little later each time. GetLastError() tells why it failed.
bool start(const std::wstring& program, std::wstring& command_line, STARTUPINFOW& startup,
           PROCESS_INFORMATION& process) {
  DWORD pause = 50;
  for (int attempt = 0;; ++attempt) {
    if (CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process)) {
      return true;
    }
    const DWORD error = GetLastError();
    if (attempt == 3 || !may_pass_later(error)) {
      SetLastError(error);
      return false;
    }
    Sleep(pause);
    pause *= 2;
  }
}

// Starts the interpreter for every line with the command tail "/C " + line,
// on this console's input, its output and errors through a pipe, and waits
// for it.
class ComspecInterpreter : public Interpreter {
 public:
  ComspecInterpreter() {
    // COPY started by "/C" asks before it overwrites a file unless COPYCMD
    // says /Y (only a batch file is spared the question); the installation
    // overwrites on purpose, with no one to answer. The children inherit it.
    SetEnvironmentVariableW(L"COPYCMD", L"/Y");
  }

  // cmd.exe expands %NAME% in a /C line even inside double quotes, and has
  // no escape for it there.
  std::string_view unsafe_characters() const override { return "%"; }

  int execute(const Command& command) override {
    const std::wstring program = interpreter_path();
    if (program.empty()) throw FatalError("Illegal function call", cannot_start(program, 0));
    std::wstring command_line = L"\"" + program + L"\" /C " + wide_from_cp1252(command.line());

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    SECURITY_ATTRIBUTES inherited{};
    inherited.nLength = sizeof(inherited);
    inherited.bInheritHandle = TRUE;
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherited, 0)) throw FatalError("Out of memory");
    const OwnedHandle output(read_end);
    // Only the write end goes to the child, or the pipe would never end.
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    startup.hStdOutput = write_end;
    startup.hStdError = write_end;
    make_inheritable(startup.hStdInput);

    PROCESS_INFORMATION process{};
    if (!start(program, command_line, startup, process)) {
      const DWORD error = GetLastError();
      CloseHandle(write_end);
      if (error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY) throw FatalError("Out of memory");
      throw FatalError("Illegal function call", cannot_start(program, error));
    }
    const OwnedHandle child(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(write_end);
    failure_reason_.clear();
    const std::string last_line = relay(output.get());
    WaitForSingleObject(child.get(), INFINITE);
    DWORD status = 0;
    if (!GetExitCodeProcess(child.get(), &status)) status = 1;
    if (status != 0) failure_reason_ = last_line;
    return static_cast<int>(status);
  }

  std::string failure_reason() const override { return failure_reason_; }

 private:
  std::string failure_reason_;
};

}  // namespace

bool comspec_asked() {
  wchar_t value[8] = {};
  const DWORD length =
      GetEnvironmentVariableW(std::wstring(use_comspec_variable).c_str(), value, static_cast<DWORD>(std::size(value)));
  if (length == 0) return false;
  return !(length == 1 && value[0] == L'0');
}

std::unique_ptr<Interpreter> make_win32_interpreter() {
  // Every line goes to the interpreter, which reports on the console itself.
  return std::make_unique<ComspecInterpreter>();
}

}  // namespace korvale
