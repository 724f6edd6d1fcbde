// The run log on real folders: a runs.log that is no plain file is set aside
// and a new log begun, nothing outside the store written; a big sparse log
// is trimmed from its end, in little memory and few blocks.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "store/run_log.h"
#include "store/store.h"
#include "support/posix_child.h"
#include "support/scratch_folder.h"

namespace korvale {
namespace {

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class RealRunLog : public ::testing::Test {
 protected:
  RealRunLog() {
    // The store has to be made here, because the log is never written into a store that is not
    // there.
    std::filesystem::create_directories(store_);
    std::ofstream(outside_) << "outside\n";
  }

  // The order of these members matters: each path is built from one declared above it.
  const testing::ScratchFolder scratch_;
  const std::filesystem::path simulator_ = scratch_.path() / "EAW";
  const std::filesystem::path store_ = simulator_ / store_folder_name;
  const std::filesystem::path log_ = store_ / run_log_name;
  const std::filesystem::path outside_ = scratch_.path() / "outside.txt";
};

TEST_F(RealRunLog, ALogThatIsNoPlainFileIsSetAsideAndANewOneBegun) {
  struct Case {
    const char* what;
    int (*make)(const char* log, const char* outside);
    std::filesystem::file_type set_aside;
  };
  const Case cases[] = {
      {"a symbolic link", [](const char* log, const char* outside) { return symlink(outside, log); },
       std::filesystem::file_type::symlink},
      {"a hard link", [](const char* log, const char* outside) { return link(outside, log); },
       std::filesystem::file_type::regular},
      {"a FIFO", [](const char* log, const char*) { return mkfifo(log, 0644); },
       std::filesystem::file_type::fifo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the log and the set-aside name of the case before; otherwise that name would be taken
    // and the next log would go to "-2". Removing a link takes away only the link, so the outside
    // file stays for the next case.
    for (const auto& entry : std::filesystem::directory_iterator(store_)) std::filesystem::remove(entry);
    ASSERT_EQ(c.make(log_.c_str(), outside_.c_str()), 0);
    // Opening a FIFO can wait for its other end, so the run takes place in a child process and is
    // judged by how that ends.
    const int status = testing::run_in_child([&] {
                         const std::unique_ptr<LogFile> file = make_system_log_file();
                         RunLog log(*file);
                         log.open(simulator_.string(), "daysetup", "1.0");
                         log.end("finished");
                         return 0;
                       }).status;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run waited: status " << status;
    // Both kinds of link lead to this file, so a record written through either would show here.
    EXPECT_EQ(contents(outside_), "outside\n");
    const std::filesystem::path aside = store_ / run_log_set_aside_name;
    // symlink_status does not follow a link; following it would report the regular file behind it.
    EXPECT_EQ(std::filesystem::symlink_status(aside).type(), c.set_aside) << "not the entry that was there";
    ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(log_)));
    const std::string text = contents(log_);
    const std::vector<LoggedRun> runs = parse_run_log(text);
    ASSERT_EQ(runs.size(), 1u) << text;
    EXPECT_TRUE(run_finished(runs[0]));
    EXPECT_NE(text.find("daysetup: the log was not a plain file: it was set aside as runs.log.set-aside"),
              std::string::npos)
        << text;
  }
}

TEST_F(RealRunLog, ABigSparseLogIsTrimmedFromItsEndInLittleMemoryAndFewBlocks) {
  // 4 GiB. The cast comes before the shift because 4 << 30 does not fit a 32-bit int.
  constexpr off_t hole = off_t{4} << 30;
  // The line break ends the zero bytes of the hole, so the first record begins a line of its own.
  std::string runs = "\n";
  // At least 327680 bytes of records, more than the 262144 that are read, so the part read holds
  // none of the hole and can begin inside a run.
  for (int i = 0; runs.size() < run_log_limit + run_log_limit / 4; ++i) {
    runs +=
        "2026-05-01 10:00:00 campnext: started, version 1.0\n"
        "2026-05-01 10:00:00 campnext: done: ERASE " +
        std::string(900, 'x') + " " + std::to_string(i) + "\n";
  }
  { std::ofstream{log_}; }
  // Lengthening an empty file this way leaves a hole that takes up next to no blocks; the records
  // are then appended behind it.
  ASSERT_EQ(truncate(log_.c_str(), hole), 0);
  { std::ofstream(log_, std::ios::binary | std::ios::app) << runs; }
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  const testing::ChildEnd end = testing::run_in_child([&] {
    const std::unique_ptr<LogFile> file = make_system_log_file();
    RunLog log(*file);
    log.open(simulator_.string(), "daysetup", "1.0");
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0) << "status " << end.status;
  // The parent's own peak is the base, since a child can start out with its memory. The 64 MiB on
  // top are far less than the log's 4 GiB.
  EXPECT_LT(end.max_resident_kib, before.ru_maxrss + 64 * 1024) << "the log was read whole";
  struct stat status {};
  ASSERT_EQ(stat(log_.c_str(), &status), 0);
  // Half the limit for the old runs, and 200 bytes to spare for the new start record.
  EXPECT_LE(status.st_size, static_cast<off_t>(run_log_limit / 2 + 200));
  // st_blocks counts units of 512 bytes. The bound is 4 MiB, which a copy with the zeros written
  // out would far exceed.
  EXPECT_LT(status.st_blocks * 512, off_t{4} << 20) << "the log was written out whole";
  const std::string text = contents(log_);
  EXPECT_TRUE(text.starts_with("2026-05-01 10:00:00 campnext: started")) << "whole runs go";
  EXPECT_TRUE(text.ends_with("daysetup: started, version 1.0\n"));
  // The newest of the old runs stays.
  EXPECT_NE(text.find(runs.substr(runs.rfind("2026-05-01 10:00:00 campnext: started"))), std::string::npos);
}

}  // namespace
}  // namespace korvale
