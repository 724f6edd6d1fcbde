#pragma once

// The run log's file work over folders in memory: the log is a file of the
// MemoryFolders, so a store that goes takes it along and a store that is not
// there gets no log. The time is fixed; what a signal would write is kept.

#include <string>

#include "log_file.h"
#include "memory_folders.h"

namespace korvale::testing {

class MemoryLogFile : public LogFile {
 public:
  explicit MemoryLogFile(MemoryFolders& folders) : folders_(folders) {}

  std::string joined(const std::string& folder, std::string_view name) const override;
  Status append(const std::string& path, std::string_view record) override;
  TextFile read(const std::string& path) override;
  Status replace(const std::string& path, std::string_view text) override;
  std::string now() override { return time; }
  void on_interrupt(const std::string& path, std::string_view record, std::string_view notice) override;

  /// What a signal now would write to the log (its marks filled with `signal`),
  /// and show on the terminal.
  void interrupt(const std::string& signal = "SIGINT");

  std::string time = "2026-05-15 14:03:09";
  /// When set, every write fails with this reason.
  std::string failure;
  std::string interrupt_path;
  std::string interrupt_record;
  std::string interrupt_notice;
  /// What interrupt() showed on the terminal.
  std::string shown;

 private:
  MemoryFolders& folders_;
};

}  // namespace korvale::testing
