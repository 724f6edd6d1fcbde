// The calls on which the store relies to last through a crash or a power cut
// (posix_calls.h), recorded in order while the keep and restore work on a
// real folder through the real POSIX backends and the built-in commands.

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <map>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "base/temporary_name.h"
#include "commands/interpreter_posix.h"
#include "files/system_files_posix.h"
#include "os/posix_calls.h"
#include "runs/log_file.h"
#include "store/keep.h"
#include "store/run_log.h"
#include "store/store.h"
#include "support/scratch_folder.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using testing::CurrentFolder;
using testing::read_file;
using testing::ScratchFolder;
using testing::write_file;
using Log = std::vector<std::string>;

// What the recording calls write to: one recording at a time.
struct Recording {
  Log log;
  /// The paths the open descriptors were opened on.
  std::map<int, std::string> opened;
  /// A call that fails, as the log shows it, and its errno.
  std::string failing;
  int failure = EIO;
};
Recording* recording = nullptr;

// A path as the log shows it: the temporary names differ from run to run.
std::string shown(const char* path) {
  std::string text = path;
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  const std::size_t slash = text.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  if (is_temporary_name(std::string_view(text).substr(start)))
    text = text.substr(0, start) + ".korvale-*.tmp";
  return text;
}

// Logs a call; true (with errno set) when it is the one to fail.
bool fails(std::string call) {
  const bool failing = call == recording->failing;
  recording->log.push_back(std::move(call));
  if (failing) errno = recording->failure;
  return failing;
}

// Opens are logged when they create a file; the others only name the
// descriptor that a flush then gets.
int recorded_open(const char* path, int flags, mode_t mode) {
  if ((flags & O_CREAT) != 0 && fails("create " + shown(path))) return -1;
  const int descriptor = system_calls.open(path, flags, mode);
  if (descriptor >= 0) recording->opened[descriptor] = shown(path);
  return descriptor;
}
int recorded_fsync(int descriptor) {
  return fails("fsync " + recording->opened[descriptor]) ? -1 : system_calls.fsync(descriptor);
}
int recorded_rename(const char* from, const char* to) {
  return fails("rename " + shown(from) + " -> " + shown(to)) ? -1 : system_calls.rename(from, to);
}
int recorded_link(const char* from, const char* to) {
  return fails("link " + shown(from) + " -> " + shown(to)) ? -1 : system_calls.link(from, to);
}
int recorded_unlink(const char* path) {
  return fails("unlink " + shown(path)) ? -1 : system_calls.unlink(path);
}
int recorded_mkdir(const char* path, mode_t mode) {
  return fails("mkdir " + shown(path)) ? -1 : system_calls.mkdir(path, mode);
}
int recorded_rmdir(const char* path) { return fails("rmdir " + shown(path)) ? -1 : system_calls.rmdir(path); }

/// The system's calls recorded into `into` while it lives, from an empty log.
class RecordedCalls {
 public:
  explicit RecordedCalls(Recording& into) {
    into.log.clear();
    recording = &into;
    posix_calls = {recorded_open,   recorded_fsync, recorded_rename, recorded_link,
                   recorded_unlink, recorded_mkdir, recorded_rmdir};
  }
  ~RecordedCalls() {
    posix_calls = system_calls;
    recording = nullptr;
  }
  RecordedCalls(const RecordedCalls&) = delete;
  RecordedCalls& operator=(const RecordedCalls&) = delete;
};

/// Notes each line in the log as it reaches the interpreter.
class LoggedLines : public Interpreter {
 public:
  LoggedLines(Interpreter& interpreter, Log& log) : interpreter_(interpreter), log_(log) {}
  int execute(const Command& command) override {
    log_.push_back("run " + command.line());
    return interpreter_.execute(command);
  }

 private:
  Interpreter& interpreter_;
  Log& log_;
};

const std::string store_path = "EAW/Korvale originals";
const std::string kept_path = store_path + "/files";

// A simulator folder EAW with two flight models of its own, and an add-on
// beside it, in the current folder, as the programs name them.
class StoreDurabilityTest : public ::testing::Test {
 protected:
  StoreDurabilityTest() {
    // The lines are carried out by the built-in commands.
    unsetenv("COMSPEC");
    write_file(scratch_.path() / "EAW/Model1.flt", "the simulator's own Model1.flt");
    write_file(scratch_.path() / "EAW/Model2.flt", "the simulator's own Model2.flt");
    write_file(scratch_.path() / "EAW/EAW.exe", "the simulator");
    write_file(scratch_.path() / "KORVALE/Common/TargDunk.dat", "the add-on's TargDunk.dat");
  }

  static Command erase_models() { return erase_command("EAW\\*.flt"); }
  static Command copy_new_name() {
    return copy_command("KORVALE\\Common\\TargDunk.dat", "EAW\\TargDunk.dat");
  }

  /// Runs lines as a program does: the keep in front of the built-in
  /// commands, all on the names of one run; `before_line`, given the line's
  /// index, before each. Returns the lines' statuses.
  std::vector<int> run(const std::vector<Command>& lines,
                       const std::function<void(std::size_t)>& before_line = {}) {
    FolderNameCache names;
    const std::unique_ptr<NameLookup> lookup = make_posix_name_lookup(names);
    const std::unique_ptr<StoreFiles> files = make_posix_store_files(names);
    const std::unique_ptr<Interpreter> builtin = make_posix_interpreter(names, [](std::string_view) {});
    LoggedLines logged(*builtin, recorded_.log);
    KeepingInterpreter keeping(logged, *lookup, *files);
    std::vector<int> statuses;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (before_line) before_line(i);
      statuses.push_back(keeping.execute(lines[i]));
    }
    return statuses;
  }

  Store::Outcome restore() {
    FolderNameCache names;
    const std::unique_ptr<NameLookup> lookup = make_posix_name_lookup(names);
    const std::unique_ptr<StoreFiles> files = make_posix_store_files(names);
    Store store(*lookup, *files, lookup->find("EAW\\").folder);
    return store.restore();
  }

  /// Every file under the scratch folder with its bytes, and every folder.
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(scratch_.path())) {
      found[fs::relative(entry.path(), scratch_.path())] =
          entry.is_regular_file() ? read_file(entry.path()) : "(folder)";
    }
    return found;
  }

  ScratchFolder scratch_;
  CurrentFolder current_{scratch_.path()};
  Recording recorded_;
};

TEST_F(StoreDurabilityTest, AKeepFlushesWhatItKeptAndItsListBeforeTheLineRuns) {
  {
    const RecordedCalls calls(recorded_);
    run({erase_models(), copy_new_name()});
  }
  EXPECT_EQ(recorded_.log,
            (Log{
                // The store's folders, each entry flushed in its parent.
                "mkdir " + store_path,
                "fsync EAW",
                "mkdir " + kept_path,
                "fsync " + store_path,
                // The kept copies, each whole under its name.
                "create " + kept_path + "/.korvale-*.tmp",
                "rename " + kept_path + "/.korvale-*.tmp -> " + kept_path + "/Model1.flt",
                "create " + kept_path + "/.korvale-*.tmp",
                "rename " + kept_path + "/.korvale-*.tmp -> " + kept_path + "/Model2.flt",
                // The new list; then the flush of what the keep wrote and
                // of nothing else: each copy, the list, the folder of the
                // copies; then the list renamed over the old one, its entry
                // flushed.
                "unlink " + store_path + "/manifest.new",
                "create " + store_path + "/manifest.new",
                "fsync " + kept_path + "/Model1.flt",
                "fsync " + kept_path + "/Model2.flt",
                "fsync " + store_path + "/manifest.new",
                "fsync " + kept_path,
                "rename " + store_path + "/manifest.new -> " + store_path + "/manifest.txt",
                "fsync " + store_path,
                // The folder of the temporary copies, made once with the store.
                "mkdir " + store_path + "/copying",
                "fsync " + store_path,
                "run ERASE EAW\\*.flt",
                // A line that only brings a name: its list alone is flushed.
                "unlink " + store_path + "/manifest.new",
                "create " + store_path + "/manifest.new",
                "fsync " + store_path + "/manifest.new",
                "rename " + store_path + "/manifest.new -> " + store_path + "/manifest.txt",
                "fsync " + store_path,
                "run COPY KORVALE\\Common\\TargDunk.dat EAW\\TargDunk.dat",
                // The copy is made in the store, where a killed run's copy is
                // cleared by the next, and renamed into place.
                "create " + store_path + "/copying/.korvale-*.tmp",
                "rename " + store_path + "/copying/.korvale-*.tmp -> EAW/TargDunk.dat",
            }));
}

// The folder of temporary copies is looked at once a run; one removed after
// that (by hand, while the run waits) costs no copy: it is made beside its
// target, and the folder is looked for again.
TEST_F(StoreDurabilityTest, ACopyAfterTheFolderOfTemporaryCopiesWentIsMadeBesideItsTarget) {
  write_file(scratch_.path() / "KORVALE/Common/Targ2.dat", "the add-on's Targ2.dat");
  std::optional<RecordedCalls> calls;
  const std::vector<int> statuses =
      run({erase_models(), copy_new_name(), copy_command("KORVALE\\Common\\Targ2.dat", "EAW\\Targ2.dat")},
          [&](std::size_t line) {
            if (line != 2) return;
            fs::remove(scratch_.path() / store_path / "copying");
            calls.emplace(recorded_);
          });
  calls.reset();
  EXPECT_EQ(statuses, (std::vector<int>{0, 0, 0}));
  const std::vector<std::string> copies(recorded_.log.end() - 3, recorded_.log.end());
  EXPECT_EQ(copies, (Log{"create " + store_path + "/copying/.korvale-*.tmp", "create EAW/.korvale-*.tmp",
                         "rename EAW/.korvale-*.tmp -> EAW/Targ2.dat"}));
  EXPECT_EQ(read_file(scratch_.path() / "EAW/Targ2.dat"), "the add-on's Targ2.dat");
  EXPECT_EQ(read_file(scratch_.path() / "EAW/TargDunk.dat"), "the add-on's TargDunk.dat");
}

TEST_F(StoreDurabilityTest, ARestoreFlushesWhatItPutBackBeforeTheListAndTheListBeforeItDeletes) {
  run({erase_models(), copy_new_name()});
  Store::Outcome outcome;
  {
    const RecordedCalls calls(recorded_);
    outcome = restore();
  }
  EXPECT_EQ(outcome.failures, (std::vector<std::pair<std::string, std::string>>{}));
  EXPECT_EQ(recorded_.log,
            (Log{
                // What the add-on brought erased first; then each kept file
                // renamed back into place: no second name of it is made.
                "unlink EAW/TargDunk.dat",
                "rename " + kept_path + "/Model1.flt -> EAW/Model1.flt",
                "rename " + kept_path + "/Model2.flt -> EAW/Model2.flt",
                // Both sides of the renames flushed, and the folder of what
                // was erased, before the list goes.
                "fsync EAW",
                "fsync " + kept_path,
                // Nothing is left to name: no new list, only the store goes.
                "unlink " + kept_path + "/Model1.flt",
                "unlink " + kept_path + "/Model2.flt",
                "unlink " + store_path + "/manifest.txt",
                "unlink " + store_path + "/runs.log",
                "unlink " + store_path + "/digests.txt",
                "rmdir " + kept_path,
                "rmdir " + store_path + "/copying",
                "rmdir " + store_path,
            }));
}

// Whatever the restore, the renames that put kept files back are flushed on
// both sides before the first kept name is dropped: a restore that erases
// nothing, and one of a damaged list, which only puts back.
TEST_F(StoreDurabilityTest, EveryRestoreFlushesThePutBackBeforeItDropsAKeptName) {
  const auto index_of = [](const Log& log, const std::string& call) {
    return std::find(log.begin(), log.end(), call) - log.begin();
  };
  const auto first_drop = [&](const Log& log) {
    const auto drop = std::find_if(log.begin(), log.end(), [&](const std::string& call) {
      return call.starts_with("unlink " + kept_path + "/") || call == "unlink " + store_path + "/manifest.txt" ||
             call.starts_with("rename " + store_path + "/manifest.new");
    });
    return drop - log.begin();
  };
  for (const bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "a damaged list" : "a restore that erases nothing");
    run({erase_models()});
    if (damaged) {
      std::ofstream(scratch_.path() / store_path / "manifest.txt", std::ios::app) << "kept - Model9.flt\n";
    }
    {
      const RecordedCalls calls(recorded_);
      EXPECT_EQ(restore().failures, (std::vector<std::pair<std::string, std::string>>{}));
    }
    const Log& log = recorded_.log;
    const auto back = index_of(log, "rename " + kept_path + "/Model2.flt -> EAW/Model2.flt");
    ASSERT_LT(back, static_cast<std::ptrdiff_t>(log.size())) << ::testing::PrintToString(log);
    EXPECT_LT(back, index_of(log, "fsync EAW"));
    EXPECT_LT(back, index_of(log, "fsync " + kept_path));
    EXPECT_LT(index_of(log, "fsync EAW"), first_drop(log)) << ::testing::PrintToString(log);
    EXPECT_LT(index_of(log, "fsync " + kept_path), first_drop(log)) << ::testing::PrintToString(log);
    if (damaged) fs::remove_all(scratch_.path() / store_path);
  }
}

// The trim of a log over its bound, when a run starts, is a replacement: the
// trimmed log is made whole under a temporary name, then renamed over the
// old one, which stands until then.
TEST_F(StoreDurabilityTest, ALogOverItsBoundIsTrimmedInANewFileRenamedOverIt) {
  run({erase_models()});
  const fs::path log = scratch_.path() / store_path / run_log_name;
  std::string old;
  while (old.size() <= run_log_limit) old += "2026-05-01 10:00:00 daysetup: started, version 1.0\n";
  std::ofstream(log, std::ios::binary | std::ios::trunc) << old;
  const std::unique_ptr<LogFile> file = make_system_log_file();
  RunLog run_log(*file);
  {
    const RecordedCalls calls(recorded_);
    run_log.open("EAW", "daysetup", "1.0");
  }
  EXPECT_EQ(recorded_.log, (Log{
                               "create " + store_path + "/.korvale-*.tmp",
                               "rename " + store_path + "/.korvale-*.tmp -> " + store_path + "/runs.log",
                           }));
  EXPECT_LE(fs::file_size(log), run_log_limit / 2 + 100) << "the log was not trimmed";
}

struct FailedKeepFlush {
  const char* name;
  /// Lines run before, with every call done.
  std::vector<Command> before;
  Command line;
  std::string failing;
  const char* cause;
};

void PrintTo(const FailedKeepFlush& test, std::ostream* out) { *out << test.name; }

class FailedKeepFlushTest : public StoreDurabilityTest,
                            public ::testing::WithParamInterface<FailedKeepFlush> {};

TEST_P(FailedKeepFlushTest, StopsTheRunBeforeTheLineAndLeavesTheStoreAsItWas) {
  run(GetParam().before);
  const std::map<std::string, std::string> before = files();
  recorded_.failing = GetParam().failing;
  {
    const RecordedCalls calls(recorded_);
    try {
      run({GetParam().line});
      ADD_FAILURE() << "no fatal error";
    } catch (const FatalError& error) {
      EXPECT_STREQ(error.what(), cannot_keep);
      EXPECT_EQ(error.cause(), GetParam().cause);
    }
  }
  EXPECT_NE(std::find(recorded_.log.begin(), recorded_.log.end(), GetParam().failing), recorded_.log.end())
      << "the call did not come";
  EXPECT_TRUE(std::none_of(recorded_.log.begin(), recorded_.log.end(),
                           [](const std::string& call) { return call.starts_with("run "); }))
      << "the line ran";
  EXPECT_EQ(files(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Flushes, FailedKeepFlushTest,
    ::testing::Values(
        FailedKeepFlush{"the store folder's entry", {}, erase_command("EAW\\*.flt"), "fsync EAW",
                        "Model1.flt: Input/output error"},
        FailedKeepFlush{"a kept file", {}, erase_command("EAW\\*.flt"), "fsync " + kept_path + "/Model2.flt",
                        "Korvale originals\\manifest.txt: Input/output error"},
        FailedKeepFlush{"the folder of the kept files", {}, erase_command("EAW\\*.flt"), "fsync " + kept_path,
                        "Korvale originals\\manifest.txt: Input/output error"},
        FailedKeepFlush{"the new list before its rename", {}, erase_command("EAW\\*.flt"),
                        "fsync " + store_path + "/manifest.new", "Korvale originals\\manifest.txt: Input/output error"},
        FailedKeepFlush{"the list alone",
                        {erase_command("EAW\\*.flt")},
                        copy_command("KORVALE\\Common\\TargDunk.dat", "EAW\\TargDunk.dat"),
                        "fsync EAW/Korvale originals/manifest.new",
                        "Korvale originals\\manifest.txt: Input/output error"}));

// Once the new list is renamed into place the keep stands: a failed flush of
// the store folder after it stops the run before the line, and undoes
// nothing (the list on disk names what was kept).
TEST_F(StoreDurabilityTest, AKeepWhoseListIsInPlaceIsNotUndoneWhenTheFlushAfterItFails) {
  run({copy_new_name()});
  recorded_.failing = "fsync " + store_path;
  {
    const RecordedCalls calls(recorded_);
    try {
      run({erase_models()});
      ADD_FAILURE() << "no fatal error";
    } catch (const FatalError& error) {
      EXPECT_STREQ(error.what(), cannot_keep);
      EXPECT_EQ(error.cause(), "Korvale originals\\manifest.txt: Input/output error");
    }
  }
  EXPECT_EQ(recorded_.log,
            (Log{
                "create " + kept_path + "/.korvale-*.tmp",
                "rename " + kept_path + "/.korvale-*.tmp -> " + kept_path + "/Model1.flt",
                "create " + kept_path + "/.korvale-*.tmp",
                "rename " + kept_path + "/.korvale-*.tmp -> " + kept_path + "/Model2.flt",
                "unlink " + store_path + "/manifest.new",
                "create " + store_path + "/manifest.new",
                "fsync " + kept_path + "/Model1.flt",
                "fsync " + kept_path + "/Model2.flt",
                "fsync " + store_path + "/manifest.new",
                "fsync " + kept_path,
                "rename " + store_path + "/manifest.new -> " + store_path + "/manifest.txt",
                "fsync " + store_path,
            }));
  const std::map<std::string, std::string> after = files();
  const std::string& list = after.at(store_path + "/manifest.txt");
  for (const std::string name : {"Model1.flt", "Model2.flt"}) {
    EXPECT_NE(list.find("\nkept " + hex_of(digest_of("the simulator's own " + name)) + " " + name + "\n"), std::string::npos) << name;
    EXPECT_EQ(after.count(kept_path + "/" + name), 1u) << name << ": the list names it, but it is gone";
    EXPECT_EQ(after.at("EAW/" + name), "the simulator's own " + name) << "the line ran";
  }
}

struct FailedRestoreFlush {
  const char* name;
  std::string failing;
};

void PrintTo(const FailedRestoreFlush& test, std::ostream* out) { *out << test.name; }

class FailedRestoreFlushTest : public StoreDurabilityTest,
                               public ::testing::WithParamInterface<FailedRestoreFlush> {};

TEST_P(FailedRestoreFlushTest, IsReportedKeepsEveryKeptFileAndASecondRestoreFinishes) {
  const std::map<std::string, std::string> start = files();
  run({erase_models(), copy_new_name()});
  const std::map<std::string, std::string> kept_files = [&] {
    std::map<std::string, std::string> in_store;
    for (const auto& [path, bytes] : files()) {
      if (path.starts_with(kept_path)) in_store.emplace(path, bytes);
    }
    return in_store;
  }();
  recorded_.failing = GetParam().failing;
  Store::Outcome outcome;
  {
    const RecordedCalls calls(recorded_);
    outcome = restore();
  }
  EXPECT_EQ(outcome.failures, (std::vector<std::pair<std::string, std::string>>{
                                  {"Korvale originals\\manifest.txt", "Input/output error"}}));
  // Each kept file is in the store still, or back in the folder.
  const std::map<std::string, std::string> after = files();
  for (const auto& [path, bytes] : kept_files) {
    if (path.size() <= kept_path.size() + 1) continue;
    const std::string back = "EAW/" + path.substr(kept_path.size() + 1);
    EXPECT_TRUE((after.count(path) != 0 && after.at(path) == bytes) || after.at(back) == bytes)
        << path << " is gone from the store and not back";
  }
  EXPECT_EQ(restore().failures, (std::vector<std::pair<std::string, std::string>>{}));
  EXPECT_EQ(files(), start);
}

INSTANTIATE_TEST_SUITE_P(Flushes, FailedRestoreFlushTest,
                         ::testing::Values(FailedRestoreFlush{"the folder the files went back into, where "
                                                              "what the add-on brought was erased",
                                                              "fsync EAW"},
                                           FailedRestoreFlush{"the folder the kept files left",
                                                              "fsync EAW/Korvale originals/files"}));

}  // namespace
}  // namespace korvale
