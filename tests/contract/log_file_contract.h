#pragma once

// The contract of the run log's file work (LogFile), typed tests that this
// platform's own backend and the double of tests/support (MemoryLogFile) are
// instantiated with, so the log of the run tests is the log of the programs.
//
// A backend is a class with:
//   LogFile& log();
//   std::string root();   an empty folder, in the form the lookup gives folders
//   void add_folder(const std::string& folder);
//   std::optional<SeenFile> file(folder, name);
//   std::set<std::string> files_in(folder);   the files directly in it
//   bool has_folder(folder);

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <set>
#include <string>

#include "contract/folder_files_contract.h"
#include "runs/log_file.h"

namespace korvale::contract {

template <class Backend>
class LogFileContract : public ::testing::Test {
 protected:
  LogFile& log() { return backend_.log(); }
  std::string bytes_of(const std::string& name) {
    const std::optional<SeenFile> file = backend_.file(backend_.root(), name);
    return file ? file->bytes : "(none)";
  }

  Backend backend_;
  const std::string path_ = log().joined(backend_.root(), "runs.log");
};

TYPED_TEST_SUITE_P(LogFileContract);

TYPED_TEST_P(LogFileContract, AppendsReadsAndReplacesButNeverMakesTheFolder) {
  LogFile& log = this->log();
  const std::string store = log.joined(this->backend_.root(), "store");
  const std::string missing = log.joined(store, "runs.log");
  EXPECT_FALSE(log.append(missing, "a line\n").ok());
  EXPECT_FALSE(this->backend_.has_folder(store)) << "the append made the folder";
  EXPECT_EQ(log.read_tail(missing, 1024).kind, LogKind::missing);
  EXPECT_EQ(log.read_tail(this->path_, 1024).kind, LogKind::missing);

  ASSERT_TRUE(log.append(this->path_, "one\n").ok());
  ASSERT_TRUE(log.append(this->path_, "two\n").ok());
  const LogTail read = log.read_tail(this->path_, 1024);
  EXPECT_EQ(read.kind, LogKind::plain);
  EXPECT_EQ(read.text, "one\ntwo\n");
  EXPECT_EQ(read.size, 8u);
  EXPECT_TRUE(read.status.ok());
  ASSERT_TRUE(log.replace(this->path_, "two\n").ok());
  EXPECT_EQ(this->bytes_of("runs.log"), "two\n");
  EXPECT_EQ(this->backend_.files_in(this->backend_.root()), std::set<std::string>{"runs.log"})
      << "the new log took the old one's place";
  EXPECT_TRUE(std::regex_match(log.now(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << log.now();
}

TYPED_TEST_P(LogFileContract, ReadsOnlyTheEndFromAWholeLine) {
  const std::string text = "first\nsecond\nthird\n";
  ASSERT_TRUE(this->log().append(this->path_, text).ok());
  struct Case {
    std::size_t bound;
    std::string text;
  };
  for (const Case& c : {Case{100, text}, Case{text.size(), text}, Case{13, "second\nthird\n"},
                        Case{12, "third\n"}, Case{6, "third\n"}, Case{5, ""}}) {
    const LogTail tail = this->log().read_tail(this->path_, c.bound);
    EXPECT_EQ(tail.text, c.text) << "bound " << c.bound;
    EXPECT_EQ(tail.size, text.size());
  }
}

// A folder under the log's name is no plain log: neither read nor written.
TYPED_TEST_P(LogFileContract, AFolderUnderTheLogsNameIsNoLog) {
  this->backend_.add_folder(this->path_);
  EXPECT_FALSE(this->log().append(this->path_, "a record\n").ok());
  EXPECT_EQ(this->log().read_tail(this->path_, 1024).kind, LogKind::not_plain);
  EXPECT_TRUE(this->backend_.has_folder(this->path_));
}

TYPED_TEST_P(LogFileContract, RenamesOnlyToAFreeName) {
  LogFile& log = this->log();
  const std::string aside = log.joined(this->backend_.root(), "runs.log.aside");
  ASSERT_TRUE(log.append(this->path_, "the log\n").ok());
  ASSERT_TRUE(log.append(aside, "taken\n").ok());
  EXPECT_EQ(log.rename_unless_taken(this->path_, aside), Renamed::name_taken);
  EXPECT_EQ(this->bytes_of("runs.log"), "the log\n");
  EXPECT_EQ(this->bytes_of("runs.log.aside"), "taken\n");

  const std::string free = log.joined(this->backend_.root(), "runs.log.old");
  EXPECT_EQ(log.rename_unless_taken(this->path_, free), Renamed::done);
  EXPECT_EQ(this->bytes_of("runs.log.old"), "the log\n");
  EXPECT_EQ(this->backend_.files_in(this->backend_.root()),
            (std::set<std::string>{"runs.log.aside", "runs.log.old"}));
  EXPECT_EQ(log.rename_unless_taken(this->path_, log.joined(this->backend_.root(), "other")), Renamed::failed)
      << "there is nothing of that name";
}

REGISTER_TYPED_TEST_SUITE_P(LogFileContract, AppendsReadsAndReplacesButNeverMakesTheFolder,
                            ReadsOnlyTheEndFromAWholeLine, AFolderUnderTheLogsNameIsNoLog,
                            RenamesOnlyToAFreeName);

}  // namespace korvale::contract
