#include "base/win32.h"
#include "console/console_window.h"

#include <tlhelp32.h>

namespace korvale {

namespace {

// The id of the process that started this one; 0 when there is none, as for
// a program that Wine starts from a Unix shell.
DWORD parent_process_id() {
  const HANDLE taken = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (taken == INVALID_HANDLE_VALUE) return 0;
  const OwnedHandle snapshot(taken);
  const DWORD self = GetCurrentProcessId();
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ProcessID == self) return entry.th32ParentProcessID;
  }
  return 0;
}

}  // namespace

bool console_window_closes_at_exit() {
  // A command window is a process of the console too; two are enough to know.
  DWORD processes[2];
  if (GetConsoleProcessList(processes, 2) != 1) return false;
  if (!is_console(GetStdHandle(STD_INPUT_HANDLE)) || !is_console(GetStdHandle(STD_OUTPUT_HANDLE))) return false;
  // Alone on a console without a parent: Wine started the program from a
  // Unix shell, whose terminal stays open.
  return parent_process_id() != 0;
}

void drop_typed_keys() { FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE)); }

}  // namespace korvale
