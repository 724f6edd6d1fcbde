#pragma once

// The run log's file work over folders in memory: the log is a file of the
// MemoryFolders, so a store that goes takes it along and a store that is not
// there gets no log. The time is fixed; what a signal would write is kept.
// An entry that is no plain file (a link, a FIFO) is a path marked so, or a
// folder of the MemoryFolders.

#include <set>
#include <string>

#include "doubles/memory_folders.h"
#include "runs/log_file.h"

namespace korvale::testing {

class MemoryLogFile : public LogFile {
 public:
  explicit MemoryLogFile(MemoryFolders& folders) : folders_(folders) {}

  std::string joined(const std::string& folder, std::string_view name) const override;
  Status append(const std::string& path, std::string_view record) override;
  LogTail read_tail(const std::string& path, std::size_t bound) override;
  Status replace(const std::string& path, std::string_view text) override;
  Renamed rename_unless_taken(const std::string& from, const std::string& to) override;
  std::string now() override { return time; }
  void on_interrupt(const std::string& path, std::string_view program) override;

  /// What a signal now would write to the log.
  void interrupt(const std::string& signal = "SIGINT");

  std::string time = "2026-05-15 14:03:09";
  /// When set, every write fails with this reason.
  std::string failure;
  /// The paths whose entries are no plain file: never read or written; a
  /// rename takes the mark along, and the bytes of a file there.
  std::set<std::string> not_plain;
  /// When set, a read_tail() of a log that is there fails with this reason:
  /// as a log that could not be opened (unreadable) or one whose bytes could
  /// not be read (plain), as `read_failure_kind` says.
  std::string read_failure;
  LogKind read_failure_kind = LogKind::unreadable;
  /// The most bytes a read_tail() asked for.
  std::size_t largest_bound = 0;
  std::string interrupt_path;
  std::string interrupt_program;

 private:
  MemoryFolders& folders_;
};

}  // namespace korvale::testing
