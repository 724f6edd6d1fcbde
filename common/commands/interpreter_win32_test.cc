/*
 * Points COMSPEC at a path with no program and checks the fatal error that running a line then
 * raises.
 */
#include "commands/interpreter_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "base/fatal_error.h"
#include "commands/commands.h"

namespace korvale {
namespace {

// A COMSPEC that names no program stops the run with the system's reason.
TEST(Win32Interpreter, AComspecThatCannotStartSaysWhy) {
  SetEnvironmentVariableW(L"COMSPEC", L"C:\\none\\cmd.exe");
  // Making the interpreter starts nothing; COMSPEC is read and the program started in execute, so
  // the error is expected there.
  const std::unique_ptr<Interpreter> interpreter = make_win32_interpreter();
  try {
    interpreter->execute(erase_command("C:\\none\\x.dat"));
    ADD_FAILURE() << "the line ran";
  } catch (const FatalError& error) {
    EXPECT_STREQ(error.what(), "Illegal function call");
    const std::string start = "COMSPEC names C:\\none\\cmd.exe, which cannot be started: ";
    ASSERT_TRUE(error.cause().starts_with(start)) << error.cause();
    EXPECT_GT(error.cause().size(), start.size()) << "no reason";
    EXPECT_EQ(error.cause().find("Error "), std::string::npos) << "a number, not the system's text";
  }
  // A null value removes the variable from this process.
  SetEnvironmentVariableW(L"COMSPEC", nullptr);
}

}  // namespace
}  // namespace korvale
