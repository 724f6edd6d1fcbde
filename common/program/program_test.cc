#include "program/program.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "doubles/fake_clock.h"
#include "doubles/fake_terminal.h"
#include "doubles/memory_files.h"
#include "doubles/memory_folder_locks.h"
#include "doubles/memory_folders.h"
#include "doubles/memory_log_file.h"
#include "doubles/recording_interpreter.h"
#include "program/fatal.h"
#include "store/run_log.h"
#include "support/expect_fatal.h"

namespace korvale {
namespace {

// Every way a program ends, in a window that closes at exit and in one that
// stays: the closing screen, the status, and the keys the end takes.
TEST(RunInWindow, HoldsTheLastScreenOnceWhenTheWindowCloses) {
  struct Case {
    const char* name;
    std::function<int(Screen&)> body;
    const char* screen;  // what the body and the fatal handling draw
    int status;
    const char* held;  // what the hold adds below it
  };
  const Case cases[] = {
      {"closing screen",
       [](Screen& screen) {
         screen.print_line("  Check your six !");
         return exit_ok;
       },
       "  Check your six !$\n", exit_ok, " Hit any key to close this window$\n"},
      {"copies failed",
       [](Screen& screen) {
         screen.set_colour(Colour::red);
         screen.print_line("  COPY A B");
         return exit_commands_failed;
       },
       "{4}  COPY A B$\n", exit_commands_failed, "{7} Hit any key to close this window$\n"},
      {"quit at a question",
       [](Screen& screen) {
         screen.set_colour(Colour::yellow);
         screen.print("Q");
         return exit_ok;
       },
       "{14}Q", exit_ok, "$\n{7} Hit any key to close this window$\n"},
      {"input ended",
       [](Screen& screen) -> int {
         screen.print("? ");
         throw InputEnded{};
       },
       "? $\nInput ended, so the program stops here$\n", exit_fatal, " Hit any key to close this window$\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool closes : {false, true}) {
      SCOPED_TRACE(closes ? "window closes" : "window stays");
      testing::FakeTerminal terminal;
      terminal.type_keys("xy");
      Screen screen(terminal);
      EXPECT_EQ(run_in_window(screen, closes, [&] { return c.body(screen); }), c.status);
      EXPECT_EQ(terminal.transcript(), std::string(c.screen) + (closes ? c.held : ""));
      EXPECT_EQ(terminal.keys_left(), closes ? 1u : 2u);
    }
  }
}

TEST(RunInWindow, AFatalErrorWaitsForItsOwnKeyOnly) {
  for (const bool closes : {false, true}) {
    SCOPED_TRACE(closes ? "window closes" : "window stays");
    testing::FakeTerminal terminal;
    terminal.type_keys("xy");
    Screen screen(terminal);
    EXPECT_EQ(run_in_window(screen, closes, []() -> int { throw FatalError("Path not found"); }), exit_fatal);
    EXPECT_EQ(terminal.transcript(), "Path not found$\nHit any key to return to system$\n");
    EXPECT_EQ(terminal.keys_left(), 1u);
  }
}

TEST(RunInWindow, InputThatEndsAtTheHoldEndsIt) {
  testing::FakeTerminal terminal;
  Screen screen(terminal);
  EXPECT_EQ(run_in_window(screen, true, [] { return exit_ok; }), exit_ok);
  EXPECT_EQ(terminal.transcript(), " Hit any key to close this window$\n");
}

// A System over the doubles, for the start of a run and the moment it
// begins to change files: ListOR.fil names the simulator "C:\EAW\" and the
// add-on "C:\EAW\KORVALE\".
class RunSteps : public ::testing::Test {
 protected:
  static constexpr const char* sim = "C:\\EAW\\";
  static constexpr const char* addon = "C:\\EAW\\KORVALE\\";
  static constexpr const char* log_path = "C:/EAW/Korvale originals/runs.log";

  RunSteps() {
    files_.add_folder(sim);
    files_.add_folder(addon);
    testing::write_path_block(files_, sim, "", addon);
  }

  Backends backends() {
    return {files_, interpreter_, folders_, folders_, log_file_, locks_, clock_, notice_};
  }

  testing::MemoryFiles files_;
  testing::FakeTerminal terminal_;
  testing::RecordingInterpreter interpreter_;
  testing::MemoryFolders folders_;
  testing::FakeClock clock_;
  testing::MemoryFolderLocks locks_{folders_};
  testing::MemoryLogFile log_file_{folders_};
  struct ArmedNotice : InterruptNotice {
    void arm(std::string_view text) override { armed = std::string(text); }
    std::string armed;
  } notice_;
};

// The folders are read before the lock, the lock is taken on the folder the
// file work names (its text when none is there), and the program's checks
// come last.
TEST_F(RunSteps, AStartReadsLocksAndThenChecks) {
  struct Case {
    const char* name;
    bool list_there;
    bool folder_there;
    bool program_there;  // EAW.EXE in the folder
    bool held_elsewhere;
    std::vector<std::string> requests;  // the locks asked for
    bool checked;                       // whether the program's checks ran
  };
  const Case cases[] = {
      {"the folder there", true, true, true, false, {"C:/EAW"}, true},
      // The lock of a folder that is not there fails, as the system's does.
      {"no folder there", true, false, false, false, {sim}, false},
      {"another program holds it", true, true, true, true, {"C:/EAW"}, false},
      {"no ListOR.fil", false, true, true, false, {}, false},
      // A folder that is not the simulator's is neither locked nor checked.
      {"no EAW.EXE there", true, true, false, false, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folders_ = testing::MemoryFolders();
    locks_.requests.clear();
    locks_.held_elsewhere.clear();
    terminal_ = testing::FakeTerminal();
    if (!c.list_there) files_.remove("ListOR.fil");
    if (c.folder_there) folders_.add_folder("C:/EAW");
    if (c.program_there) folders_.add_file("C:/EAW/Eaw.exe", "the simulator");
    if (c.held_elsewhere) locks_.held_elsewhere.insert("C:/EAW");
    Composition composition(backends(), terminal_, {});
    std::optional<std::vector<std::string>> locked_when_checked;
    const auto start = [&] {
      return start_run(composition.system(), {.before_questions = [&](const Started& started) {
                         EXPECT_EQ(started.folders.addon, addon);
                         locked_when_checked = locks_.requests;
                       }});
    };
    if (c.checked) {
      const Started started = start();
      EXPECT_EQ(started.folders.simulator, sim);
      EXPECT_EQ(started.host, c.folder_there ? std::optional<std::string>("C:/EAW") : std::nullopt);
      EXPECT_EQ(locked_when_checked, c.requests);
    } else {
      EXPECT_THROW(start(), FatalError);
      EXPECT_FALSE(locked_when_checked);
    }
    EXPECT_EQ(locks_.requests, c.requests);
    EXPECT_EQ(terminal_.transcript().substr(0, 7), "{clear}") << "a run starts on a clear screen";
    testing::write_path_block(files_, sim, "", addon);
  }
}

// The log tells what the run sets up before its checks, which can stop it;
// the notice of an interrupted run is armed only once they passed, and every
// line of the runner is recorded.
TEST_F(RunSteps, ChangesBeginWithTheLogThenTheChecksThenTheNotice) {
  struct Case {
    const char* name;
    bool dry_run;
    bool folder_found;  // whether the start found the simulator folder
    bool checks_pass;
    std::vector<std::string> records;  // of the log, after the stamp and "daysetup: "
    bool armed;
  };
  const std::string started = "started, version " + std::string(program_version());
  const Case cases[] = {
      {"a run", false, true, true, {started, "sets up: the mission", "done: ERASE C:\\EAW\\*.flt"}, true},
      {"checks that stop it", false, true, false, {started, "sets up: the mission"}, false},
      {"a dry run", true, true, true, {}, false},
      {"no simulator folder found", false, false, true, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folders_ = testing::MemoryFolders();
    folders_.add_folder("C:/EAW");
    folders_.add_folder("C:/EAW/Korvale originals");
    notice_.armed.clear();
    Composition composition(backends(), terminal_, {.dry_run = c.dry_run});
    System& system = composition.system();
    const Started start{{sim, "", addon},
                        c.folder_found ? std::optional<std::string>("C:/EAW") : std::nullopt};
    const auto begin = [&] {
      return begin_changes(system, start,
                           {"daysetup", [] { return std::string("the mission"); },
                            [&] {
                              if (!c.checks_pass) throw FatalError("Path not found");
                            },
                            "interrupted"});
    };
    if (c.checks_pass) {
      CommandRunner runner = begin();
      runner.run(erase_command("C:\\EAW\\*.flt"));
    } else {
      EXPECT_TRUE(testing::throws_fatal([&] { begin(); }, "Path not found"));
    }
    std::vector<std::string> records;
    if (const std::optional<testing::MemoryFile> log = folders_.file(log_path)) {
      std::string_view text = log->bytes;
      while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view record = text.substr(0, end);
        records.emplace_back(
            record.substr(record.find("daysetup: ") + std::string_view("daysetup: ").size()));
        text.remove_prefix(end + 1);
      }
    }
    EXPECT_EQ(records, c.records);
    EXPECT_EQ(notice_.armed, c.armed ? "interrupted" : "");
  }
}

}  // namespace
}  // namespace korvale
