#include <string>
#include <vector>

#include "fatal_error.h"
#include "interpreter_win32.h"
#include "win32.h"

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
std::string cannot_start(const std::wstring& program) {
  if (program == command_com) return "There is no COMMAND.COM to run the commands";
  return "COMSPEC names " + cp1252_from_wide(program) + ", which cannot be started";
}

void make_inheritable(HANDLE handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
}

// Starts the interpreter for every line with the command tail "/C " + line,
// on this console and with this process's standard handles, and waits for it.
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
    if (program.empty()) throw FatalError("Illegal function call", cannot_start(program));
    std::wstring command_line = L"\"" + program + L"\" /C " + wide_from_cp1252(command.line());

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    make_inheritable(startup.hStdInput);
    make_inheritable(startup.hStdOutput);
    make_inheritable(startup.hStdError);

    PROCESS_INFORMATION process{};
    // The program is named exactly; the command line is its argument text.
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
      const DWORD error = GetLastError();
      if (error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY) throw FatalError("Out of memory");
      throw FatalError("Illegal function call", cannot_start(program));
    }
    const OwnedHandle child(process.hProcess);
    CloseHandle(process.hThread);
    WaitForSingleObject(child.get(), INFINITE);
    DWORD status = 0;
    if (!GetExitCodeProcess(child.get(), &status)) return 1;
    return static_cast<int>(status);
  }
};

}  // namespace

std::unique_ptr<Interpreter> make_win32_interpreter() {
  // Every line goes to the interpreter, which reports on the console itself.
  return std::make_unique<ComspecInterpreter>();
}

}  // namespace korvale
