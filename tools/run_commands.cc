// Runs COPY and ERASE commands through the system interpreter, exactly as the
// programs build and start them, and prints each one's exit status. Used by
// the Wine tests to try every form of line on Wine's cmd.exe.
//
// Input: the file named by the first argument (Windows-1252), one command per
// line, fields separated by tabs:
//   copy <TAB> source <TAB> separator <TAB> destination
//   erase <TAB> pattern
// Output: "status <n>: <line>" for every command, after the interpreter's own.
// Standard input is left to the interpreter, as in the programs.
//
// Started as an interpreter ("/C" first, as COMSPEC or as \COMMAND.COM), it
// prints "command line: " and the command line it was given, and ends with
// status 3, so a test can see what the interpreter start hands over.

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "program/fatal.h"
#include "tools/run_commands.h"

namespace {

std::vector<std::string> split_tabs(const std::string& text) {
  std::vector<std::string> fields;
  std::string::size_type start = 0;
  for (;;) {
    const std::string::size_type tab = text.find('\t', start);
    fields.push_back(text.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "/C") {
#ifdef _WIN32
    std::cout << "command line: " << GetCommandLineA() << '\n';
#else
    std::cout << "command line:";
    for (int i = 0; i < argc; ++i) std::cout << " [" << argv[i] << ']';
    std::cout << '\n';
#endif
    return 3;
  }
  if (argc != 2) {
    std::cerr << "usage: run_commands <command file>\n";
    return 2;
  }
  std::ifstream input(argv[1], std::ios::binary);
  if (!input) {
    std::cerr << "run_commands: cannot open " << argv[1] << '\n';
    return 2;
  }
  std::vector<korvale::Command> commands;
  std::string text;
  while (std::getline(input, text)) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty()) continue;
    const std::vector<std::string> fields = split_tabs(text);
    if (fields[0] == "copy" && fields.size() == 4) {
      commands.push_back(korvale::copy_command(fields[1], fields[3], fields[2]));
    } else if (fields[0] == "erase" && fields.size() == 2) {
      commands.push_back(korvale::erase_command(fields[1]));
    } else {
      std::cerr << "run_commands: cannot read: " << text << '\n';
      return 2;
    }
  }
  const auto interpreter = platform_interpreter([](std::string_view message) {
    std::cout << message << '\n';
    std::cout.flush();
  });
  try {
    for (const korvale::Command& command : commands) {
      std::cout.flush();
      const int status = interpreter->execute(command);
      std::cout << "status " << status << ": " << command.line() << '\n';
    }
  } catch (const korvale::FatalError& error) {
    std::cout << "fatal: " << error.what() << '\n';
    return 2;
  }
  return 0;
}
