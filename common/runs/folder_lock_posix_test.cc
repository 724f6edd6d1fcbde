#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "runs/folder_lock.h"
#include "support/expect_fatal.h"
#include "support/scratch_folder.h"

namespace korvale {
namespace {

using testing::CurrentFolder;
using testing::ScratchFolder;
using testing::throws_fatal;

// flock locks belong to an open file description, so two FolderLocks of one
// process exclude each other as two processes do.
TEST(FolderLockTest, EveryTextOfAFolderLocksTheFolderItself) {
  const ScratchFolder scratch;
  std::filesystem::create_directories(scratch.path() / "SIM" / "EAW");
  std::filesystem::create_directory_symlink(scratch.path() / "SIM" / "EAW", scratch.path() / "link");
  const std::string eaw = (scratch.path() / "SIM" / "EAW").string();
  const CurrentFolder inside(scratch.path() / "SIM" / "EAW");
  for (const std::string& other : {eaw, eaw + "/", std::string("."), std::string(""), std::string("../EAW"),
                                   (scratch.path() / "link").string()}) {
    SCOPED_TRACE(other);
    auto first = make_folder_locks();
    ASSERT_TRUE(first->lock(eaw));
    EXPECT_TRUE(first->lock(other)) << "a lock this object holds is taken again";
    EXPECT_FALSE(make_folder_locks()->lock(other));
    first.reset();
    EXPECT_TRUE(make_folder_locks()->lock(other)) << "the lock goes with its object";
  }
  EXPECT_TRUE(make_folder_locks()->lock("../EAW"));
  EXPECT_TRUE(make_folder_locks()->lock("..")) << "another folder is not locked";
}

TEST(FolderLockTest, TheLockLeavesNoTraceAndStaysOutOfChildren) {
  const ScratchFolder scratch;
  auto locks = make_folder_locks();
  ASSERT_TRUE(locks->lock(scratch.text()));
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
  // A child that execs holds no copy of the lock's descriptor: once the
  // lock's object is gone, a lock taken while the child lives succeeds.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    execl("/bin/sleep", "sleep", "2", static_cast<char*>(nullptr));
    _exit(127);
  }
  usleep(200000);  // the child has exec'd by now
  locks.reset();
  const bool taken = make_folder_locks()->lock(scratch.text());
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(taken);
}

TEST(FolderLockTest, AFolderThatCannotBeOpenedIsFatal) {
  const ScratchFolder scratch;
  const std::string missing = (scratch.path() / "missing").string();
  EXPECT_TRUE(throws_fatal([&] { make_folder_locks()->lock(missing); },
                           "The folder " + missing + " could not be locked", "No such file or directory"));
}

}  // namespace
}  // namespace korvale
