#pragma once

// The file work of the run log, behind one small interface: appending a
// record, reading the log, replacing it whole, the time a record is stamped
// with, and the record a signal that ends the process leaves. Paths are
// UTF-8 texts in the platform's form, as NameLookup gives folders.

#include <memory>
#include <string>
#include <string_view>

#include "status.h"
#include "store_files.h"

namespace korvale {

class LogFile {
 public:
  virtual ~LogFile() = default;

  /// A folder joined with a name in it.
  virtual std::string joined(const std::string& folder, std::string_view name) const = 0;

  /// Appends `record` (whole lines) to the file with one write in append
  /// mode, making the file when the folder holds none. Never makes the
  /// folder: when it is not there, this fails and writes nothing.
  virtual Status append(const std::string& path, std::string_view record) = 0;

  virtual TextFile read(const std::string& path) = 0;

  /// Writes `text` as a new file beside `path` and renames it over `path`,
  /// so a reader sees the old log or the whole new one.
  virtual Status replace(const std::string& path, std::string_view text) = 0;

  /// The local date and time a record is stamped with, "2026-05-15 14:03:09".
  virtual std::string now() = 0;

  /// What a signal that ends the process from now on leaves: `record` (one
  /// line) appended to the log at `path` when the log is there, the time and
  /// the signal's name put in place of "@TIME@" and "@SIGNAL@"; then, once
  /// the terminal has its own mode back and when the terminal is still there,
  /// `notice` on it (nothing when empty). Each call takes the place of the
  /// last one.
  virtual void on_interrupt(const std::string& path, std::string_view record, std::string_view notice) = 0;
};

/// The platform's log file work.
std::unique_ptr<LogFile> make_system_log_file();

}  // namespace korvale
