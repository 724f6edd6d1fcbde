#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "runs/folder_lock.h"
#include "runs/simulator_lock.h"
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

/// Takes the byte of the simulator's program in another process as Wine's
/// server does for a Windows program's LockFileEx: a classic POSIX record
/// lock of its own descriptor. The pipe says when it holds it; the child
/// holds it until its end of `release` closes.
struct HeldElsewhere {
  pid_t child = -1;
  int release = -1;
};

HeldElsewhere hold_simulator_byte_elsewhere(const std::string& program, int type) {
  int ready[2];
  int release[2];
  if (pipe(ready) != 0 || pipe(release) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    close(release[1]);
    const int file = open(program.c_str(), type == F_WRLCK ? O_RDWR : O_RDONLY);
    struct flock range {};
    range.l_type = static_cast<short>(type);
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(simulator_lock_offset);
    range.l_len = 1;
    const char held = file >= 0 && fcntl(file, F_SETLK, &range) == 0 ? 'y' : 'n';
    if (write(ready[1], &held, 1) != 1) _exit(1);
    char end = 0;
    while (read(release[0], &end, 1) > 0) {
    }
    _exit(0);
  }
  close(ready[1]);
  close(release[0]);
  char held = 'n';
  if (read(ready[0], &held, 1) != 1 || held != 'y') {
    close(release[1]);
    waitpid(child, nullptr, 0);
    return {};
  }
  close(ready[0]);
  // The write end stays open in this process until the test lets go.
  return {child, release[1]};
}

void let_go(const HeldElsewhere& held) {
  close(held.release);
  waitpid(held.child, nullptr, 0);
}

// A Windows program under Wine, of any prefix, locks a byte of EAW.EXE,
// which Wine's server takes as a POSIX record lock: the native lock sees
// it, in whatever letter case the folder spells the program, and a
// program the other holds only for reading (Wine takes a read-only file's
// lock shared) excludes as well; without the other's lock, it is taken.
TEST(FolderLockTest, ARecordLockOfTheSimulatorsProgramElsewhereHoldsTheFolder) {
  const ScratchFolder scratch;
  for (const char* spelling : {"EAW.EXE", "eaw.exe", "Eaw.Exe"}) {
    for (const int type : {F_WRLCK, F_RDLCK}) {
      SCOPED_TRACE(std::string(spelling) + (type == F_WRLCK ? ", for writing" : ", for reading"));
      const std::filesystem::path sim = scratch.path() / "SIM";
      std::filesystem::remove_all(sim);
      std::filesystem::create_directory(sim);
      testing::write_file(sim / spelling, "MZ the simulator");
      const HeldElsewhere held = hold_simulator_byte_elsewhere((sim / spelling).string(), type);
      ASSERT_GT(held.child, 0);
      EXPECT_FALSE(make_folder_locks()->lock(sim.string()));
      let_go(held);
      EXPECT_TRUE(make_folder_locks()->lock(sim.string()));
      EXPECT_EQ(testing::read_file(sim / spelling), "MZ the simulator");
    }
  }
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
