// Starts a program on this process's console and, unless told to stay,
// leaves the console to it before it runs, as Explorer leaves a new console
// to a program it starts with a double click: the program is then the only
// process of its console. Staying, it is a second process there, as a
// command window is. Ends with the program's exit status.
//
//   hand_over.exe [--stay] "COMMAND LINE"
//
// Used by the Wine tests of the closing window, where a console that Wine
// opens itself (wine start) has no screen to read without a display.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  const bool stay = argc == 3 && std::strcmp(argv[1], "--stay") == 0;
  if (argc != (stay ? 3 : 2)) {
    std::fprintf(stderr, "usage: hand_over.exe [--stay] \"COMMAND LINE\"\n");
    return 125;
  }
  const char* command = argv[argc - 1];
  std::wstring line(static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, command, -1, nullptr, 0)), L'\0');
  MultiByteToWideChar(CP_ACP, 0, command, -1, line.data(), static_cast<int>(line.size()));

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  // Suspended, so that the console is left before the program looks at it.
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                      &startup, &started)) {
    std::fprintf(stderr, "hand_over.exe: cannot start %s (error %lu)\n", command, GetLastError());
    return 126;
  }
  if (!stay) FreeConsole();
  ResumeThread(started.hThread);
  WaitForSingleObject(started.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(started.hProcess, &status);
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return static_cast<int>(status);
}
