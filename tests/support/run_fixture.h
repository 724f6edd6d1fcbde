#pragma once

// A whole run of a program driven in-process: scripted keys on a fake
// terminal, files in memory, a recording interpreter, folders in memory for
// the store of originals, and a fake clock and the run log over those folders, put together as a System.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_clock.h"
#include "dry_run.h"
#include "fake_terminal.h"
#include "fatal.h"
#include "fixture.h"
#include "interrupt_notice.h"
#include "memory_files.h"
#include "memory_folder_locks.h"
#include "memory_folders.h"
#include "memory_log_file.h"
#include "program.h"
#include "recording_interpreter.h"

namespace korvale::testing {

/// The folders a Windows user has: the simulator "C:\EAW\", its saves
/// "C:\EAW\SAVE\" and the add-on "C:\EAW\KORVALE\", the program run from
/// the add-on folder.
class RunFixture : public ::testing::Test {
 protected:
  static constexpr const char* sim = "C:\\EAW\\";
  static constexpr const char* save = "C:\\EAW\\SAVE\\";
  static constexpr const char* addon = "C:\\EAW\\KORVALE\\";

  RunFixture() { lay_out(); }

  /// Lays out the folders and the path block of "ListOR.fil" in the world,
  /// again after a test starts it afresh.
  void lay_out() {
    files_.add_folder(".\\");
    files_.add_folder(sim);
    files_.add_folder(save);
    files_.add_folder(addon);
    write_path_block(files_, sim, save, addon);
  }

  /// The backends of the run: the doubles, as the platform gives its own.
  Backends backends() { return {files_, *carrying_out_, folders_, folders_, log_file_, locks_, clock_, notice_}; }

  /// A run on the System the programs get, put together from the doubles:
  /// the keep in front of the interpreter, or with `options.dry_run` the dry
  /// run over the folders in memory (`dry_lines_` gets the lines it was
  /// given).
  int run(const RunFlow& flow, RunOptions options = {}) {
    Composition composition(backends(), terminal_, options);
    System& system = composition.system();
    const int status = run_guarded(system.screen, [&] {
      const int ran = run_recorded(system, flow);
      system.screen.flush();
      return ran;
    });
    if (system.dry_run != nullptr) {
      dry_lines_.clear();
      for (const DryRunLine& line : system.dry_run->lines()) dry_lines_.push_back(line.line);
    }
    return status;
  }

  int run_dry(const RunFlow& flow) { return run(flow, RunOptions{.dry_run = true}); }

  void plan(int k, int type_code, int set_count) {
    write_plan_record(files_, std::string(addon) + "RANDPLAN.fil", k, type_code, set_count);
  }

  static std::string testdata(const std::string& name, const std::string& actual) {
    return fixture(KORVALE_TESTDATA, name, actual);
  }

  /// The one world of the run: the folders the store, the log, the lines'
  /// file work and the byte read all see ("C:\EAW\" is "C:/EAW" there).
  MemoryFolders folders_;
  MemoryFiles files_{folders_};
  FakeTerminal terminal_;
  RecordingInterpreter interpreter_;
  /// What carries out the lines: the recording interpreter, unless a test
  /// puts another in its place.
  Interpreter* carrying_out_ = &interpreter_;
  FakeClock clock_;
  std::vector<std::string> dry_lines_;
  MemoryFolderLocks locks_;
  MemoryLogFile log_file_{folders_};
  /// The notice a signal would show, as the run armed it last.
  struct ArmedNotice : InterruptNotice {
    void arm(std::string_view text) override { armed = std::string(text); }
    std::string armed;
  } notice_;
};

}  // namespace korvale::testing
