#pragma once

// A whole run of a program driven in-process: scripted keys on a fake
// terminal and one world of folders in memory, which the byte read, the
// store of originals, the run log and the built-in commands all see (a
// line's COPY changes what the run reads next), the lines recorded on their
// way to the built-in, and a fake clock, put together as a System.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addon/skins.h"
#include "commands/dry_run.h"
#include "console/interrupt_notice.h"
#include "doubles/fake_clock.h"
#include "doubles/fake_terminal.h"
#include "doubles/memory_files.h"
#include "doubles/memory_folder_locks.h"
#include "doubles/memory_folders.h"
#include "doubles/memory_interpreter.h"
#include "doubles/memory_log_file.h"
#include "doubles/recording_interpreter.h"
#include "program/fatal.h"
#include "program/program.h"
#include "support/fixture.h"

namespace korvale::testing {

/// The folders a Windows user has: the simulator "C:\EAW\", its saves
/// "C:\EAW\SAVE\" and the add-on "C:\EAW\KORVALE\", the program run from
/// the add-on folder.
class RunFixture : public ::testing::Test {
 protected:
  static constexpr const char* sim = "C:\\EAW\\";
  static constexpr const char* save = "C:\\EAW\\SAVE\\";
  static constexpr const char* addon = "C:\\EAW\\KORVALE\\";

  RunFixture() {
    lay_out();
    lay_out_addon();
  }

  /// Lays out the folders and the path block of "ListOR.fil" in the world,
  /// again after a test starts it afresh.
  void lay_out() {
    files_.add_folder(".\\");
    files_.add_folder(sim);
    files_.add_folder(save);
    files_.add_folder(addon);
    // The simulator's program, by which the folder is known as the simulator's.
    files_.write_at(std::string(sim) + "EAW.EXE", 0, "the simulator");
    write_path_block(files_, sim, save, addon);
  }

  /// The backends of the run: the doubles, as the platform gives its own.
  Backends backends() {
    return {files_, *carrying_out_, folders_, folders_, log_file_, locks_, clock_, notice_};
  }

  /// The add-on's files that the lines of both programs copy: its own
  /// "Dnames.str" and "Tarnames.str", the "Common" folder and every skin set
  /// of every type folder, each set a "P<type>.TPC" that names its set.
  void lay_out_addon() {
    const std::string add(addon);
    for (const char* name :
         {"Dnames.str", "Tarnames.str", "Common\\MainF.pic", "Common\\MainG.pic", "Common\\MainB.pic",
          "Common\\TargDunk.dat", "Common\\GridDunk.dat", "Common\\TarnDunk.str"}) {
      files_.write_at(add + name, 0, name);
    }
    for (const SkinFolder& type : skin_folder_table) {
      for (int set = 1; set <= max_set_count; ++set) {
        const std::string folder = add + std::string(type.folder) + "\\" + std::to_string(set) + "\\";
        files_.add_folder(add + std::string(type.folder) + "\\");
        files_.write_at(folder + "P" + std::string(type.folder) + ".TPC", 0,
                        std::string(type.folder) + " set " + std::to_string(set));
      }
    }
  }

  /// Takes away what lay_out_addon() laid out, for a test that lays out the
  /// add-on's files it wants itself.
  void take_away_addon() {
    const std::string add(addon);
    for (const char* name : {"Dnames.str", "Tarnames.str"}) files_.remove(add + name);
    files_.remove_folder(add + "Common\\");
    for (const SkinFolder& type : skin_folder_table)
      files_.remove_folder(add + std::string(type.folder) + "\\");
  }

  /// The world afresh: nothing but what the fixture lays out.
  void start_afresh() {
    folders_ = MemoryFolders();
    lay_out();
    lay_out_addon();
  }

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

  /// A dry run; with `listing`, its full listing goes to that file.
  int run_dry(const RunFlow& flow, std::string listing = {}) {
    return run(flow, RunOptions{.dry_run = true, .listing = std::move(listing)});
  }

  void plan(int k, int type_code, int set_count) {
    write_plan_record(files_, std::string(addon) + "RANDPLAN.fil", k, type_code, set_count);
  }

  /// Rows of a text (separated by '\n') as the fake terminal shows them.
  static std::string shown_rows(std::string_view text) {
    std::string rows;
    for (const char c : text) rows += c == '\n' ? std::string("$\n") : std::string(1, c);
    return rows + "$\n";
  }
  /// The rows of this platform's advice for folders too long for the lines.
  static std::string advice_rows() { return shown_rows(shorter_folders_advice()); }

  static std::string testdata(const std::string& name, const std::string& actual) {
    return fixture(KORVALE_TESTDATA, name, actual);
  }

  /// The one world of the run: the folders the store, the log, the lines'
  /// file work and the byte read all see ("C:\EAW\" is "C:/EAW" there).
  MemoryFolders folders_;
  MemoryFiles files_{folders_};
  FakeTerminal terminal_;
  /// The built-in commands over the world, so that a line's COPY or ERASE
  /// changes what the run reads and finds next.
  MemoryInterpreter builtin_{folders_};
  /// Records the lines on their way to the built-in; the lines it is told to
  /// fail change nothing.
  RecordingInterpreter interpreter_{&builtin_};
  /// What carries out the lines: the recording interpreter, unless a test
  /// puts another in its place.
  Interpreter* carrying_out_ = &interpreter_;
  FakeClock clock_;
  std::vector<std::string> dry_lines_;
  MemoryFolderLocks locks_{folders_};
  MemoryLogFile log_file_{folders_};
  /// The notice a signal would show, as the run armed it last.
  struct ArmedNotice : InterruptNotice {
    void arm(std::string_view text) override { armed = std::string(text); }
    std::string armed;
  } notice_;
};

}  // namespace korvale::testing
