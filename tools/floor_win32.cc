// The floor of scripts/bench-wine.sh: the least file work of a run's lines
// on Windows, timed under Wine against the programs.
//   floor run PLAN
// does the work of a plan that the native floor made ("C FROM TO" or
// "E PATH", paths relative to the current folder and separated by '/',
// fields by a tab) and nothing else: every copy opens its source, writes a
// new file under a temporary name beside its target with the source's bytes
// and modification time, and renames it over the target; every erase
// deletes one file. It prints nothing; a failure ends it with status 1 and
// the system's error number.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::wstring wide(const std::string& path) {
  std::wstring text(path.begin(), path.end());
  for (wchar_t& c : text) {
    if (c == L'/') c = L'\\';
  }
  return text;
}

[[noreturn]] void fail(const std::wstring& what) {
  std::fprintf(stderr, "floor: %ls: error %lu\n", what.c_str(), GetLastError());
  std::exit(1);
}

void copy(const std::wstring& from, const std::wstring& to, unsigned long number) {
  const HANDLE source = CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (source == INVALID_HANDLE_VALUE) fail(from);
  FILETIME written{};
  if (!GetFileTime(source, nullptr, nullptr, &written)) fail(from);
  const std::size_t cut = to.rfind(L'\\');
  const std::wstring temporary =
      (cut == std::wstring::npos ? L"" : to.substr(0, cut + 1)) + L".floor-" + std::to_wstring(number) + L".tmp";
  const HANDLE copy =
      CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (copy == INVALID_HANDLE_VALUE) fail(temporary);
  static char buffer[1 << 16];
  for (;;) {
    DWORD count = 0;
    if (!ReadFile(source, buffer, sizeof buffer, &count, nullptr)) fail(from);
    if (count == 0) break;
    DWORD done = 0;
    if (!WriteFile(copy, buffer, count, &done, nullptr) || done != count) fail(temporary);
  }
  if (!SetFileTime(copy, nullptr, nullptr, &written)) fail(temporary);
  if (!CloseHandle(copy)) fail(temporary);
  CloseHandle(source);
  if (!MoveFileExW(temporary.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) fail(to);
}

int run(const char* plan_file) {
  std::ifstream plan(plan_file);
  if (!plan) {
    std::fprintf(stderr, "floor: cannot read %s\n", plan_file);
    return 1;
  }
  unsigned long number = 0;
  std::string line;
  while (std::getline(plan, line)) {
    const std::size_t tab = line.find('\t', 2);
    if (line.starts_with("C\t") && tab != std::string::npos) {
      copy(wide(line.substr(2, tab - 2)), wide(line.substr(tab + 1)), ++number);
    } else if (line.starts_with("E\t")) {
      const std::wstring path = wide(line.substr(2));
      if (!DeleteFileW(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) fail(path);
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "run") return run(argv[2]);
  std::fprintf(stderr, "usage: floor run PLAN\n");
  return 2;
}
