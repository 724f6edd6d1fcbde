#pragma once

// The run log: "runs.log" in the store of originals, the programs' own file
// there. Every run appends its records, each one whole line written with one
// write: "<date> <time> <program>: <what>". A run begins with "started"; it
// may name what it sets up ("sets up: ..."), then every command line with its
// outcome, then how it ended. A run killed at any point leaves whole lines:
// at worst a run without its end, which did not finish. The log is written
// only into a store that is there: a run that changed nothing makes no store
// for it. The log is read from its end, never more than its limit.
//
// The log is a plain file of the store or nothing: anything else under its
// name (a link, a FIFO, a file with another name elsewhere) is never read or
// written, and the next run renames it to a set-aside name in the store and
// begins a new log.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/commands.h"
#include "runs/log_file.h"

namespace korvale {

inline constexpr std::string_view run_log_name = "runs.log";
/// Past this size the oldest runs go, down to half of it. No more than this
/// is ever read of the log.
inline constexpr std::size_t run_log_limit = 256 * 1024;
/// What a log that is no plain file is renamed to in the store: this name,
/// or when it is taken this name with "-2", "-3"... after it. Such a file is
/// one of the store's own, and nothing deletes it.
inline constexpr std::string_view run_log_set_aside_name = "runs.log.set-aside";

/// Whether `name` is one a log is set aside as.
bool is_run_log_set_aside_name(std::string_view name);

/// The log's path in the store of a simulator folder (as NameLookup gives it).
std::string run_log_path(const LogFile& file, const std::string& simulator_folder);

class RunLog {
 public:
  /// What a run arms for the terminal while it changes files: the notice a
  /// signal that ends it shows (interrupt_notice.h), empty for none.
  using NoticeArming = std::function<void(std::string_view notice)>;

  explicit RunLog(LogFile& file, NoticeArming arm_notice = {}) : file_(file), arm_notice_(std::move(arm_notice)) {}

  /// Starts the records of a run of `program` in the store of the simulator
  /// folder: a log that is no plain file is set aside, the oldest runs go
  /// when the log is over its limit, then "started". Until then nothing is recorded. From then on a signal
  /// that ends the process records "interrupted by <signal>".
  void open(const std::string& simulator_folder, std::string_view program, std::string_view version);
  bool opened() const { return !path_.empty(); }

  /// What the run sets up, as --status tells it.
  void sets_up(std::string_view what);
  /// A record of the run, as the programs' own texts are (Windows-1252).
  void note(std::string_view what);
  /// Records every line the runner runs, with its outcome and why it failed.
  void watch(CommandRunner& runner);
  /// From now on the run changes files: a signal that ends it also shows
  /// `notice` on the terminal, whether a log was opened or not.
  void changing(std::string_view notice);
  /// How the run ended, beginning "finished", "stopped" or "interrupted" (the
  /// log tells its runs' ends so); a signal no longer records or shows
  /// anything.
  void end(std::string_view how);

  int lines_failed() const { return lines_failed_; }
  LogFile& file() { return file_; }

 private:
  /// Stamps and writes a record, after any that could not be written yet
  /// because the store was not there.
  void write(std::string_view what);

  LogFile& file_;
  NoticeArming arm_notice_;
  std::string path_;
  std::string program_;
  std::vector<std::string> waiting_;
  bool broken_ = false;
  bool ended_ = false;
  int lines_failed_ = 0;
};

/// One run as the log tells it.
struct LoggedRun {
  std::string started;  // date and time
  std::string program;
  std::string sets_up;  // empty when it set nothing up
  int lines = 0;
  int lines_failed = 0;
  /// How it ended, empty when the log does not say: it did not finish.
  std::string end;
  std::string ended;  // date and time of the end
  /// Whether it began to change the simulator folder: it ran a line, or
  /// restore was answered Y.
  bool changed = false;
};

/// The end of the log of a simulator folder (as NameLookup gives it), as
/// much as is ever read of it.
LogTail run_log_tail(LogFile& file, const std::string& simulator_folder);

/// The runs of a log text, oldest first. Lines of no run are passed over.
std::vector<LoggedRun> parse_run_log(std::string_view text);

/// The last run of the log of a simulator folder (as NameLookup gives it)
/// when the log tells no end of it: the run that holds the folder's lock,
/// when a program holds it, a stopped one too. None when the log is not
/// there, cannot be read or ends with a run that ended.
std::optional<LoggedRun> last_run_without_end(LogFile& file, const std::string& simulator_folder);

/// Whether a run ended as one that finished (failed lines or not).
bool run_finished(const LoggedRun& run);

/// What restore records when it is answered Y, before it changes anything.
inline constexpr std::string_view restore_answered_yes = "answered Y: restore";

/// The log text without its oldest runs, so that it holds at most `limit`
/// bytes; whole runs go, and the newest run stays even when over.
std::string trimmed_run_log(std::string_view text, std::size_t limit);

}  // namespace korvale
