/*
 * Turns the events of a run into stamped one-line records appended to a log, and turns log text
 * back into runs. RunLog::open sets the path and makes room for the new run; every later record
 * passes through write, which queues it until the file takes it. On the reading side parse_record
 * splits one line, and both parse_run_log and trimmed_run_log build on it. Writer and parser share
 * the text constants, so changing one also changes how logs already on disk are read.
 */
#include "store/run_log.h"

#include <algorithm>

#include "base/text.h"
#include "store/store.h"

namespace korvale {

namespace {

constexpr std::string_view started_text = "started";
constexpr std::string_view sets_up_text = "sets up: ";
constexpr std::string_view line_done_text = "done: ";
constexpr std::string_view line_failed_text = "failed: ";
// "YYYY-MM-DD hh:mm:ss".
constexpr std::size_t stamp_length = 19;

bool starts_with(std::string_view text, std::string_view start) {
  // substr stops at the end of a shorter text, which then compares unequal instead of throwing.
  return text.substr(0, start.size()) == start;
}

/// A record's text on one line: a line break in a reason would split it.
std::string one_line(std::string_view text) {
  std::string line = utf8_from_cp1252(text);
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

// The ends a run records; any other record is a note.
bool is_end(std::string_view what) {
  return starts_with(what, "finished") || starts_with(what, "stopped") || starts_with(what, "interrupted");
}

// The views point into the line that was parsed, so a Record must not outlive the log text.
struct Record {
  std::string_view stamp;
  std::string_view program;
  std::string_view what;
};

std::optional<Record> parse_record(std::string_view line) {
  if (line.size() < stamp_length + 1 || line[stamp_length] != ' ') return std::nullopt;
  const std::string_view rest = line.substr(stamp_length + 1);
  // The program name ends at the first colon, which must be the one followed by a space. In
  // "daysetup: done: COPY a b" both searches give 8, and what keeps its own colon: "done: COPY a
  // b".
  const std::size_t colon = rest.find(": ");
  const std::size_t bare = rest.find(':');
  if (bare == std::string_view::npos) return std::nullopt;
  if (colon == std::string_view::npos || colon != bare) {
    // "<program>:" ends the line only when nothing follows.
    if (bare + 1 != rest.size()) return std::nullopt;
    return Record{line.substr(0, stamp_length), rest.substr(0, bare), {}};
  }
  return Record{line.substr(0, stamp_length), rest.substr(0, colon), rest.substr(colon + 2)};
}

/// Renames the log that is no plain file at `path` in `store` to the first
/// free set-aside name; that name, or empty when it could not be renamed.
std::string set_aside(LogFile& file, const std::string& store, const std::string& path) {
  // Past this many, something keeps making them: the log stays unwritten.
  constexpr int most = 1000;
  for (int number = 1; number <= most; ++number) {
    std::string name(run_log_set_aside_name);
    if (number > 1) name += "-" + std::to_string(number);
    // Only a taken name leads to the next number; any other failure would meet every name alike,
    // so it ends the search.
    switch (file.rename_unless_taken(path, file.joined(store, name))) {
      case Renamed::done:
        return name;
      case Renamed::name_taken:
        continue;
      case Renamed::failed:
        return {};
    }
  }
  return {};
}

}  // namespace

bool is_run_log_set_aside_name(std::string_view name) {
  if (!starts_with(name, run_log_set_aside_name)) return false;
  name.remove_prefix(run_log_set_aside_name.size());
  if (name.empty()) return true;
  // Refuses a lone "-" and numbers with a leading zero, such as "-02", which set_aside does not
  // make.
  if (name.size() < 2 || name[0] != '-' || name[1] == '0') return false;
  name.remove_prefix(1);
  return std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string run_log_path(const LogFile& file, const std::string& simulator_folder) {
  return file.joined(file.joined(simulator_folder, store_folder_name), run_log_name);
}

LogTail run_log_tail(LogFile& file, const std::string& simulator_folder) {
  return file.read_tail(run_log_path(file, simulator_folder), run_log_limit);
}

std::optional<LoggedRun> last_run_without_end(LogFile& file, const std::string& simulator_folder) {
  const LogTail tail = run_log_tail(file, simulator_folder);
  if (tail.kind != LogKind::plain || !tail.status.ok()) return std::nullopt;
  // The text may begin in the middle of a run when the log is longer than the limit; the parser
  // passes over records before the first start.
  std::vector<LoggedRun> runs = parse_run_log(tail.text);
  if (runs.empty() || !runs.back().end.empty()) return std::nullopt;
  return std::move(runs.back());
}

void RunLog::open(const std::string& simulator_folder, std::string_view program, std::string_view version) {
  // A path that is set makes opened() true, and write drops everything before that.
  path_ = run_log_path(file_, simulator_folder);
  program_ = std::string(program);
  const LogTail log = file_.read_tail(path_, run_log_limit);
  std::string set_aside_as;
  if (log.kind == LogKind::not_plain) {
    set_aside_as = set_aside(file_, file_.joined(simulator_folder, store_folder_name), path_);
  } else if (log.kind == LogKind::plain && log.status.ok() && log.size > run_log_limit) {
    // The newest whole runs of the end that was read.
    file_.replace(path_, trimmed_run_log(log.text, run_log_limit / 2)).ignore_failure();
  }
  write(std::string(started_text) + ", version " + std::string(version));
  if (!set_aside_as.empty()) {
    write("the log was not a plain file: it was set aside as " + set_aside_as + " and a new one begun");
  }
  // Armed after the start record is written, so that an interrupt record has a run to belong to.
  file_.on_interrupt(path_, program_);
}

void RunLog::sets_up(std::string_view what) { write(std::string(sets_up_text) + one_line(what)); }

void RunLog::note(std::string_view what) { write(one_line(what)); }

void RunLog::watch(CommandRunner& runner) {
  // The callback holds this object's address, so the log must outlive the last line the runner
  // runs.
  runner.on_line_done([this](const Command& command, int status, const std::string& reason) {
    if (status == 0) {
      write(std::string(line_done_text) + one_line(command.line()));
      return;
    }
    // Counted apart from the writing, so lines_failed() is right even when no log can be written.
    ++lines_failed_;
    std::string record = std::string(line_failed_text) + one_line(command.line());
    if (!reason.empty()) record += " (" + one_line(reason) + ")";
    write(record);
  });
}

void RunLog::changing(std::string_view notice) {
  if (arm_notice_) arm_notice_(notice);
}

void RunLog::end(std::string_view how) {
  // Comes before the check below because a notice can be armed without an open log.
  if (arm_notice_) arm_notice_({});
  if (!opened() || ended_) return;
  ended_ = true;
  write(one_line(how));
  // Disarmed only after the end is written. A signal between the two adds a record behind the end,
  // which the parser ignores; disarming first could leave the run with no end at all.
  file_.on_interrupt({}, {});
}

void RunLog::write(std::string_view what) {
  if (!opened() || broken_) return;
  // The time is taken now, so a record that waits for the store still tells when its event
  // happened.
  waiting_.push_back(file_.now() + " " + program_ + ": " + std::string(what) + "\n");
  std::size_t written = 0;
  // Stops at the first failure to keep the records in order. With three waiting and the second
  // refused, one is removed below and two wait for the next call.
  for (; written < waiting_.size(); ++written) {
    if (!file_.append(path_, waiting_[written]).ok()) break;
  }
  waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(written));
  // A run that never makes the store keeps a few records for when it does;
  // past that it records no more.
  if (waiting_.size() > 4096) {
    waiting_.clear();
    broken_ = true;
  }
}

std::vector<LoggedRun> parse_run_log(std::string_view text) {
  std::vector<LoggedRun> runs;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // A last line without its end is one a killed write left unfinished.
    if (end == std::string_view::npos) break;
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    const std::optional<Record> record = parse_record(line);
    if (!record) continue;
    if (starts_with(record->what, started_text)) {
      runs.push_back(LoggedRun{std::string(record->stamp), std::string(record->program), {}, 0, 0, {}, {}, false});
      continue;
    }
    // A record counts only for the newest run, and only while that run is open and of the same
    // program.
    if (runs.empty() || runs.back().program != record->program || !runs.back().end.empty()) continue;
    LoggedRun& run = runs.back();
    if (starts_with(record->what, sets_up_text)) {
      run.sets_up = std::string(record->what.substr(sets_up_text.size()));
    } else if (starts_with(record->what, line_done_text)) {
      ++run.lines;
      run.changed = true;
    } else if (starts_with(record->what, line_failed_text)) {
      ++run.lines;
      ++run.lines_failed;
      run.changed = true;
    } else if (record->what == restore_answered_yes) {
      run.changed = true;
    } else if (is_end(record->what)) {
      run.end = std::string(record->what);
      run.ended = std::string(record->stamp);
    }
  }
  return runs;
}

bool run_finished(const LoggedRun& run) { return starts_with(run.end, "finished"); }

std::string trimmed_run_log(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  // Cut at the first line of the oldest run that leaves the rest within
  // the limit, or else of the newest run.
  std::size_t newest = std::string_view::npos;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) break;
    const std::optional<Record> record = parse_record(text.substr(at, end - at));
    if (record && starts_with(record->what, started_text)) {
      // The first start that fits is the oldest, so as many whole runs as possible stay. If none
      // fits, newest ends up at the last start.
      if (text.size() - at <= limit) return std::string(text.substr(at));
      newest = at;
    }
    at = end + 1;
  }
  // Without any start record there is no place to cut, so the text is returned whole.
  if (newest == std::string_view::npos) return std::string(text);
  return std::string(text.substr(newest));
}

}  // namespace korvale
