#pragma once

// The file work of the run log, behind one small interface: appending a
// record, reading the log's end, replacing it whole, setting it aside, the
// time a record is stamped with, and the record a signal that ends the
// process leaves (what the terminal shows then is the console's:
// interrupt_notice.h). Paths are UTF-8 texts in the platform's form, as
// NameLookup gives folders.
//
// The log is only ever a plain file: a regular file with no other name.
// What is opened is never followed (a link is not the log) and never waited
// on (a FIFO is not the log), and it is looked at through what was opened,
// not by its name again. Anything else under the log's name is neither read
// nor written.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/status.h"

namespace korvale {

enum class LogKind {
  missing,
  /// A regular file with one link.
  plain,
  /// A link, a folder, a FIFO, a device, or a file with another name as
  /// well (a hard link to a file elsewhere).
  not_plain,
  /// There, but it could not be opened to tell (no permission).
  unreadable,
};

/// The end of the log.
struct LogTail {
  LogKind kind = LogKind::missing;
  /// At most the last `bound` bytes of a plain log, from the start of a
  /// whole line: a line cut by the bound is left out.
  std::string text;
  /// The size of the whole log.
  std::uint64_t size = 0;
  /// Set when the log is unreadable, or a plain log could not be read.
  Status status = Status::done();
};

enum class Renamed { done, name_taken, failed };

class LogFile {
 public:
  virtual ~LogFile() = default;

  /// A folder joined with a name in it.
  virtual std::string joined(const std::string& folder, std::string_view name) const = 0;

  /// Appends `record` (whole lines) to the file with one write in append
  /// mode, making the file when the folder holds none. Never makes the
  /// folder: when it is not there, this fails and writes nothing; so it does
  /// when what is there is no plain file.
  virtual Status append(const std::string& path, std::string_view record) = 0;

  /// Reads the log from its end: never more than `bound` bytes and the one
  /// before them, whatever the log's size.
  virtual LogTail read_tail(const std::string& path, std::size_t bound) = 0;

  /// Writes `text` as a new file beside `path` and renames it over `path`,
  /// so a reader sees the old log or the whole new one.
  virtual Status replace(const std::string& path, std::string_view text) = 0;

  /// Renames the entry `from` itself (a link is not followed) to `to` in the
  /// same folder, unless an entry is named `to`: then nothing changes.
  virtual Renamed rename_unless_taken(const std::string& from, const std::string& to) = 0;

  /// The local date and time a record is stamped with, "2026-05-15 14:03:09".
  virtual std::string now() = 0;

  /// What a signal that ends the process from now on leaves: the line
  /// "<date> <time> <program>: interrupted by <signal>" (the time it came,
  /// the signal's name as "SIGTERM") appended to the log at `path` when a
  /// plain log is there; nothing when `path` is empty. Each call takes the
  /// place of the last one.
  virtual void on_interrupt(const std::string& path, std::string_view program) = 0;
};

/// Where a read of the end of a log of `size` bytes begins, so that it
/// reads at most `bound` bytes and the one before them.
std::uint64_t tail_start(std::uint64_t size, std::size_t bound);

/// What is read from `start` to the end of a log, from the start of its
/// first whole line: the byte before the bound tells whether the bound cut a
/// line.
std::string from_whole_line(std::string bytes, std::uint64_t start);

/// The platform's log file work.
std::unique_ptr<LogFile> make_system_log_file();

}  // namespace korvale
