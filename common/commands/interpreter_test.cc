/*
 * Checks the POSIX interpreters against real files in a scratch folder, with small shell scripts
 * standing in for the program that COMSPEC names. A script ignores what the COPY or ERASE line
 * asks; it logs its arguments and then runs the ending a test gives it, so a test decides the exit
 * status, the output and the files changed. The interpreters share one name cache with the lookups
 * that follow, which shows whether running a line made the cache read a folder again.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/interpreter_posix.h"
#include "files/byte_read_posix.h"
#include "names/name_cache_posix.h"
#include "support/expect_fatal.h"
#include "support/scratch_folder.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScratchFolder;
using testing::write_file;

class InterpreterTest : public ::testing::Test {
 protected:
  // The environment belongs to the whole process, so a COMSPEC left set would pick the interpreter
  // in later tests.
  void TearDown() override { unsetenv("COMSPEC"); }

  /// A shell that logs its arguments "count|first|second" and ends with
  /// `ending` (an exit or a kill).
  std::string recording_shell(const std::string& ending) const {
    const fs::path shell = scratch_.path() / "shell.sh";
    // $# shows whether the line arrived in one piece: with /C it makes 2, however many spaces the
    // line holds. Appending with >> keeps one row for each run, so the log also counts the runs.
    write_file(shell, "#!/bin/sh\nprintf '%s|%s|%s\\n' \"$#\" \"$1\" \"$2\" >> '" + log().string() + "'\n" +
                          ending + "\n");
    fs::permissions(shell, fs::perms::owner_all);
    return shell.string();
  }
  fs::path log() const { return scratch_.path() / "log.txt"; }
  std::string in_scratch(const std::string& name) const { return scratch_.text() + name; }

  ScratchFolder scratch_;
  FolderNameCache names_;
};

TEST_F(InterpreterTest, ShellGetsTheLineAsOneArgumentAndGivesItsStatus) {
  ShellInterpreter shell(recording_shell("exit 3"), names_);
  const Command copy = copy_command("C:\\KOR\\My Skins\\*.*", "C:\\EAW", "  ");
  const Command erase = erase_command("C:\\EAW\\P*.TPC");
  EXPECT_EQ(shell.execute(copy), 3);
  EXPECT_EQ(shell.execute(erase), 3);
  EXPECT_EQ(read_file(log()), "2|/C|" + copy.line() + "\n2|/C|" + erase.line() + "\n");
}

// The byte read answers from what it read until a line runs: what a line
// wrote, even into the same file and with nothing told, is what the next
// byte read finds, whoever ran the line.
TEST_F(InterpreterTest, WhatALineWroteIsWhatTheNextByteReadFinds) {
  fs::create_directory(scratch_.path() / "EAW");
  const std::string data = (scratch_.path() / "EAW" / "Data.bin").string();
  write_file(scratch_.path() / "KOR" / "Data.bin", "N");
  PosixByteReader reader(names_);
  for (const bool outside : {false, true}) {
    SCOPED_TRACE(outside ? "an outside interpreter" : "the built-in commands");
    write_file(data, "A");
    // The file was just rewritten outside any line, so the reader must be told; in the second
    // round it could still answer the N of the first.
    names_.line_runs();
    EXPECT_EQ(reader.read_byte(in_scratch("EAW\\Data.bin"), 1), 'A');
    if (outside) {
      // The script writes the N itself, the same byte the built-in copies from KOR, so both rounds
      // end alike.
      ASSERT_EQ(setenv("COMSPEC", recording_shell("printf N > '" + data + "'").c_str(), 1), 0);
    } else {
      unsetenv("COMSPEC");
    }
    // Made anew in each round because COMSPEC is looked at when the interpreter is made.
    const std::unique_ptr<Interpreter> interpreter = make_posix_interpreter(names_, [](std::string_view) {});
    EXPECT_EQ(interpreter->execute(copy_command(in_scratch("KOR\\Data.bin"), in_scratch("EAW\\Data.bin"))), 0);
    EXPECT_EQ(reader.read_byte(in_scratch("EAW\\Data.bin"), 1), 'N');
  }
}

TEST_F(InterpreterTest, TheFolderALineChangedIsReadAgain) {
  fs::create_directory(scratch_.path() / "EAW");
  const std::string eaw = (scratch_.path() / "EAW").string();
  // This lookup comes first so that the cache has read the folder while it is empty; without a
  // reread the last lookup would miss Made.dat.
  EXPECT_TRUE(names_.twins(eaw, "made.dat").empty());
  ShellInterpreter shell(recording_shell("echo x > '" + eaw + "/Made.dat'"), names_);
  EXPECT_EQ(shell.execute(copy_command(in_scratch("KOR\\Made.dat"), in_scratch("EAW"))), 0);
  EXPECT_EQ(names_.twins(eaw, "made.dat"), std::vector<std::string>{"Made.dat"});
}

TEST_F(InterpreterTest, ShellKilledByASignal) {
  ShellInterpreter shell(recording_shell("kill -TERM $$"), names_);
  // A signal leaves no exit status, so the result is 128 plus its number, as shells give it.
  EXPECT_EQ(shell.execute(erase_command("x")), 128 + SIGTERM);
}

// What the shell prints reaches the console as it came, and the last line
// it printed, output or errors, is why a failed line failed.
TEST_F(InterpreterTest, ShellOutputIsPassedOnAndItsLastLineIsTheReason) {
  struct Case {
    const char* name;
    const char* ending;
    int status;
    const char* console;
    const char* reason;
  };
  // In the first case the final line holds two blanks: it reaches the console but is passed over
  // as the reason. The reason is also stripped of the \r that the console keeps.
  const Case cases[] = {
      {"errors last", "echo '  1 file(s) copied.'; printf 'Access is denied.\\r\\n' >&2; echo '  '; exit 1",
       1, "  1 file(s) copied.\nAccess is denied.\r\n  \n", "Access is denied."},
      {"no output", "exit 2", 2, "", ""},
      {"a line without its end", "printf 'Disk full'; exit 1", 1, "Disk full", "Disk full"},
      {"success gives no reason", "echo 'Access is denied.'; exit 0", 0, "Access is denied.\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path console = scratch_.path() / "console.txt";
    const int relay = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(relay, 0);
    ShellInterpreter shell(recording_shell(c.ending), names_, relay);
    EXPECT_EQ(shell.execute(erase_command("x")), c.status);
    close(relay);
    EXPECT_EQ(shell.failure_reason(), c.reason);
    EXPECT_EQ(read_file(console), c.console);
  }
}

TEST_F(InterpreterTest, ShellThatCannotStartIsFatal) {
  write_file(in_scratch("plain.sh"), "#!/bin/sh\nexit 0\n");
  fs::permissions(in_scratch("plain.sh"), fs::perms(0644));
  // The last case is the scratch folder itself, which exists but is no regular file; the second
  // lacks the execute bit.
  const std::pair<std::string, std::string> cases[] = {
      {in_scratch("missing.sh"), "No such file or directory"},
      {in_scratch("plain.sh"), "Permission denied"},
      {in_scratch(""), "Permission denied"},
  };
  for (const auto& [program, reason] : cases) {
    ShellInterpreter shell(program, names_);
    const std::string cause = "COMSPEC names " + program + ", which cannot be started: " + reason;
    // Checked before the first question as the first line would find it.
    EXPECT_TRUE(testing::throws_fatal([&] { shell.check_start(); }, "Illegal function call", cause));
    EXPECT_TRUE(
        testing::throws_fatal([&] { shell.execute(erase_command("x")); }, "Illegal function call", cause));
  }
  // One that can start passes the check, which runs nothing.
  ShellInterpreter shell(recording_shell("exit 0"), names_);
  EXPECT_NO_THROW(shell.check_start());
  EXPECT_FALSE(fs::exists(log())) << "the check ran the interpreter";
}

TEST_F(InterpreterTest, SystemInterpreterIsComspecOrTheBuiltIn) {
  FolderNameCache names;
  setenv("COMSPEC", recording_shell("exit 0").c_str(), 1);
  std::vector<std::string> said;
  const Say say = [&](std::string_view message) { said.emplace_back(message); };
  EXPECT_EQ(make_posix_interpreter(names, say)->execute(erase_command(in_scratch("none.dat"))), 0);
  EXPECT_EQ(read_file(log()), "2|/C|ERASE " + in_scratch("none.dat") + "\n");
  EXPECT_TRUE(said.empty());

  // An empty COMSPEC counts as none, so both rounds must reach the built-in, whose message comes
  // through say while the status stays 0.
  for (const bool empty : {true, false}) {
    if (empty) {
      setenv("COMSPEC", "", 1);
    } else {
      unsetenv("COMSPEC");
    }
    said.clear();
    EXPECT_EQ(make_posix_interpreter(names, say)->execute(erase_command(in_scratch("none.dat"))), 0);
    EXPECT_EQ(said, std::vector<std::string>{"File not found - " + in_scratch("none.dat")});
  }
  // Still the one row from the first part: neither round started the shell.
  EXPECT_EQ(read_file(log()), "2|/C|ERASE " + in_scratch("none.dat") + "\n");
}

}  // namespace
}  // namespace korvale
