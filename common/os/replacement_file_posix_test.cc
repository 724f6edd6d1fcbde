// The replacement file on a real folder: the calls of a commit and a roll
// back in order, through the call table, and the clean-up of a file not yet
// committed however the process ends, in forked children.

#include "os/replacement_file_posix.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/temporary_name.h"
#include "files/store_files.h"
#include "files/system_files_posix.h"
#include "os/posix_calls.h"
#include "support/posix_child.h"
#include "support/scratch_folder.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScratchFolder;
using testing::write_file;
using Log = std::vector<std::string>;

// What the recording calls write to; names are shown within the scratch
// folder, a temporary name as "*.tmp".
Log* calls = nullptr;
// Maps each open descriptor to its shown name, since fsync gets only a number and the log needs a
// name.
std::map<int, std::string>* opened = nullptr;
// Compared with the whole log entry, so "fsync *.tmp" makes the file's flush fail and leaves
// "fsync (folder)" alone.
std::string failing;

// A path that ends in a slash has an empty filename. flush_folder opens such a path, "/x/" for the
// target "/x/list.txt", and it shows as "(folder)".
std::string shown(const char* path) {
  const std::string name = fs::path(path).filename();
  return is_temporary_name(name) ? "*.tmp" : name.empty() ? "(folder)" : name;
}
// Logs the call whether or not it fails, so a failed call has its place in the order too. The
// comparison comes before the move empties `call`, and errno is set after push_back, whose
// allocation could change it.
bool fails(std::string call) {
  const bool failed = call == failing;
  calls->push_back(std::move(call));
  if (failed) errno = EIO;
  return failed;
}
// Only an open that creates is logged or made to fail. The folder's open passes through, but its
// name is kept for the fsync that follows. The system reuses numbers: the folder may get the one
// the new file had before its close, and the assignment then replaces the old name.
int recorded_open(const char* path, int flags, mode_t mode) {
  if ((flags & O_CREAT) != 0 && fails("create " + shown(path))) return -1;
  const int descriptor = system_calls.open(path, flags, mode);
  if (descriptor >= 0) (*opened)[descriptor] = shown(path);
  return descriptor;
}
int recorded_fsync(int descriptor) {
  return fails("fsync " + (*opened)[descriptor]) ? -1 : system_calls.fsync(descriptor);
}
// A rename told to fail never reaches the system, so the new file still stands under its first
// name and the roll back has something to remove.
int recorded_rename(const char* from, const char* to) {
  return fails("rename " + shown(from) + " -> " + shown(to)) ? -1 : system_calls.rename(from, to);
}
int recorded_unlink(const char* path) {
  return fails("unlink " + shown(path)) ? -1 : system_calls.unlink(path);
}

// Swaps four entries of the call table for as long as it lives. It must outlive the
// ReplacementFile under test, whose destructor may still call unlink through the table.
class Recorded {
 public:
  Recorded(Log& log, std::string fail) {
    calls = &log;
    opened = &descriptors_;
    failing = std::move(fail);
    posix_calls.open = recorded_open;
    posix_calls.fsync = recorded_fsync;
    posix_calls.rename = recorded_rename;
    posix_calls.unlink = recorded_unlink;
  }
  ~Recorded() {
    // The table goes back first: a recording call made after the pointers are null would write
    // through them.
    posix_calls = system_calls;
    calls = nullptr;
    opened = nullptr;
  }
  Recorded(const Recorded&) = delete;
  Recorded& operator=(const Recorded&) = delete;

 private:
  std::map<int, std::string> descriptors_;
};

struct OrderCase {
  const char* name;
  bool given_name;
  ReplacementFlush flush;
  /// The call that fails, as the log shows it; empty when none does.
  std::string failing;
  // The whole log expected, in order; a call too many fails the test as much as one missing.
  Log calls;
  /// What the target holds after.
  std::string target;
};

// GoogleTest finds this by its name and shows the case's name in a failure, not the bytes of the
// struct.
void PrintTo(const OrderCase& test, std::ostream* out) { *out << test.name; }

class ReplacementOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(ReplacementOrderTest, MakesFlushesAndRenamesInOrderAndLeavesOnlyTheTarget) {
  const OrderCase& test = GetParam();
  const ScratchFolder scratch;
  const std::string target = scratch.path() / "list.txt";
  write_file(target, "old");
  Log log;
  // Declared outside the block so that it can be checked after the file is destroyed and the table
  // is back.
  Committed committed;
  {
    // The file is destroyed before `recorded`, in reverse order of declaration, so whatever its
    // destructor calls is logged too. The expected logs thus also show that a destructor after a
    // commit, done or failed, adds no second unlink.
    const Recorded recorded(log, test.failing);
    // Both arms are temporaries of the same class, so the chosen one is built directly in `file`;
    // the class cannot be copied.
    ReplacementFile file = test.given_name ? ReplacementFile(ReplacementFile::Named{target + ".new"}, 0666)
                                           : ReplacementFile(target, 0666);
    ASSERT_EQ(file.error(), 0);
    ASSERT_EQ(file.write("new"), 0);
    committed = file.commit(target, test.flush);
  }
  EXPECT_EQ(log, test.calls);
  // Renamed and error are checked apart: when only the folder's flush fails, the target holds
  // "new" and renamed is true, yet the error is EIO.
  EXPECT_EQ(committed.renamed, test.target == "new");
  EXPECT_EQ(committed.error, test.failing.empty() ? 0 : EIO);
  EXPECT_EQ(read_file(target), test.target);
  // One entry, the target itself, means that neither a temporary file nor list.txt.new was left.
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), {}), 1) << "a new file is left";
}

// For the failed flush of the file, commit gets EIO from the fsync, still closes the descriptor,
// skips the rename and rolls back: create, fsync, unlink, with "old" in the target. No name
// generator is given, so GoogleTest numbers the cases and their names may hold spaces and colons.
INSTANTIATE_TEST_SUITE_P(
    Commits, ReplacementOrderTest,
    ::testing::Values(
        OrderCase{"unflushed", false, {}, "", {"create *.tmp", "rename *.tmp -> list.txt"}, "new"},
        OrderCase{"flushed on both sides",
                  false,
                  {.file = true, .folder = true},
                  "",
                  {"create *.tmp", "fsync *.tmp", "rename *.tmp -> list.txt", "fsync (folder)"},
                  "new"},
        OrderCase{"under a name of its own, over one a killed run left",
                  true,
                  {.file = false, .folder = true},
                  "",
                  {"unlink list.txt.new", "create list.txt.new", "rename list.txt.new -> list.txt",
                   "fsync (folder)"},
                  "new"},
        OrderCase{"a failed flush of the file: rolled back",
                  false,
                  {.file = true, .folder = true},
                  "fsync *.tmp",
                  {"create *.tmp", "fsync *.tmp", "unlink *.tmp"},
                  "old"},
        OrderCase{"a failed rename: rolled back",
                  false,
                  {},
                  "rename *.tmp -> list.txt",
                  {"create *.tmp", "rename *.tmp -> list.txt", "unlink *.tmp"},
                  "old"},
        OrderCase{"a failed flush of the folder: renamed still",
                  false,
                  {.file = false, .folder = true},
                  "fsync (folder)",
                  {"create *.tmp", "rename *.tmp -> list.txt", "fsync (folder)"},
                  "new"}));

// However the process ends before the commit, the new file goes and the
// target stays as it was; a file committed before stays.
struct EndCase {
  // Becomes part of the test's name below, so it may hold only letters, digits and underscores.
  const char* name;
  /// The signal that ends the child, 0 for exit().
  int signal_number;
};

void PrintTo(const EndCase& test, std::ostream* out) { *out << test.name; }

class ReplacementEndTest : public ::testing::TestWithParam<EndCase> {};

// The child commits one file and leaves two uncommitted, then ends. The parent judges by how the
// child ended and by what is left in the folder.
TEST_P(ReplacementEndTest, RemovesEveryFileNotYetCommitted) {
  const ScratchFolder scratch;
  const fs::path folder = scratch.path();
  write_file(folder / "list.txt", "old");
  write_file(folder / "other.txt", "old");
  const int signal_number = GetParam().signal_number;
  const int status = testing::run_in_child([&] {
                       // The commit takes this file off the list, so the clean-up must pass it by.
                       // The child's different return values tell which step went wrong.
                       ReplacementFile done(folder / "other.txt", 0666);
                       if (done.write("new") != 0 || done.commit(folder / "other.txt").error != 0) return 3;
                       // Both kinds of name at once, one closed already; never
                       // destroyed, so that only the list can remove them.
                       static ReplacementFile* const named =
                           new ReplacementFile(ReplacementFile::Named{folder / "list.new"}, 0666);
                       static ReplacementFile* const temporary =
                           new ReplacementFile(folder / "list.txt", 0666);
                       // Closing `named` gives up its descriptor but not its slot; the clean-up
                       // goes by path, so it removes closed and open files alike.
                       if (named->write("half") != 0 || named->close() != 0 || temporary->write("half") != 0)
                         return 4;
                       if (signal_number == 0) std::exit(0);
                       raise(signal_number);
                       // Reached only if the signal did not end the process.
                       return 5;
                     }).status;
  if (signal_number == 0) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  } else {
    // The child must be seen to die of the very signal it raised; a clean-up that ended in a plain
    // exit would fail here.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
  }
  std::vector<std::string> left;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    left.push_back(entry.path().filename());
  // A directory iterator gives its entries in no set order.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"list.txt", "other.txt"}));
  EXPECT_EQ(read_file(folder / "list.txt"), "old");
  EXPECT_EQ(read_file(folder / "other.txt"), "new");
}

// The generator names each test after its case, such as
// Ends/ReplacementEndTest.RemovesEveryFileNotYetCommitted/SIGINT.
INSTANTIATE_TEST_SUITE_P(Ends, ReplacementEndTest,
                         ::testing::Values(EndCase{"SIGINT", SIGINT}, EndCase{"SIGTERM", SIGTERM},
                                           EndCase{"SIGHUP", SIGHUP}, EndCase{"SIGQUIT", SIGQUIT},
                                           EndCase{"exit", 0}),
                         [](const ::testing::TestParamInfo<EndCase>& param) { return param.param.name; });

// A forked child has the list too, but what its parent made is not its to
// remove; and a parent's file that was rolled back is off the list.
TEST(ReplacementFile, AChildThatEndsLeavesItsParentsFile) {
  const ScratchFolder scratch;
  // Its slot records this process as the owner. The child inherits the slot, but remove_listed
  // compares the owner with the child's own id and skips the unlink.
  ReplacementFile file(ReplacementFile::Named{scratch.path() / "list.new"}, 0666);
  ASSERT_EQ(file.error(), 0);
  const int status = testing::run_in_child([] {
                       raise(SIGTERM);
                       return 5;
                     }).status;
  EXPECT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_TRUE(fs::exists(scratch.path() / "list.new")) << "the child removed its parent's file";
  // The child cleared only its own copy of the list, so the parent's slot is still active here. A
  // file already gone also gives 0, which is why its existence is checked first.
  EXPECT_EQ(file.roll_back(), 0);
  EXPECT_FALSE(fs::exists(scratch.path() / "list.new"));
}

// The store's new list is such a file from its write to its rename: a run
// killed between them leaves no manifest.new.
TEST(ReplacementFile, TheStoresNewListGoesWithARunKilledBeforeItsRename) {
  const ScratchFolder scratch;
  const std::string store = scratch.path();
  const int status = testing::run_in_child([&] {
                       FolderNameCache names;
                       const std::unique_ptr<StoreFiles> files = make_posix_store_files(names);
                       // An early return makes the child exit without a signal, so a write that
                       // failed is not taken for a file that was cleaned up.
                       if (!files->write_text(store, "manifest.new", "kept A.dat\n").ok()) return 3;
                       if (!files->flush(store).ok()) return 4;
                       raise(SIGTERM);
                       return 5;
                     }).status;
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_FALSE(fs::exists(scratch.path() / "manifest.new"));
}

TEST(ReplacementFile, ReadsFromAnOffsetToTheEndOrAtMostABound) {
  const ScratchFolder scratch;
  // Longer than three chunks of 65536 bytes (196608), so reading it all takes several turns of
  // read_from's loop.
  const std::string text(200000, 'x');
  write_file(scratch.path() / "big.txt", text + "end");
  const int descriptor = open((scratch.path() / "big.txt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(descriptor, 0);
  struct Case {
    std::uint64_t start;
    std::uint64_t most;
    std::string bytes;
  };
  // The first bound is the largest 64-bit value, in effect none, and the read stops at the end of
  // the file. From 199999 the bound of 2 stops it between "x" and "end". A start past the end,
  // 300000, is no error and gives nothing.
  for (const Case& c : {Case{0, ~std::uint64_t{0}, text + "end"}, Case{200000, 100, "end"},
                        Case{199999, 2, "xe"}, Case{300000, 10, ""}}) {
    // Old contents show that read_from clears the string and does not append to it.
    std::string bytes = "stale";
    EXPECT_EQ(read_from(descriptor, c.start, c.most, bytes), 0);
    EXPECT_EQ(bytes, c.bytes) << c.start << " " << c.most;
  }
  close(descriptor);
}

}  // namespace
}  // namespace korvale
