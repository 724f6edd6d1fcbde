// The replacement file on a real folder (under Wine when built with
// MinGW-w64): what a commit and a roll-back leave, and what a process ended
// before the commit leaves, in a child process.

#include "os/replacement_file_win32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "support/scratch_folder.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScratchFolder;
using testing::write_file;

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

bool is_read_only(const fs::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

struct CommitCase {
  const char* name;
  /// Made under "list.new" (a stale file standing there) or a temporary name.
  bool given_name;
  /// Closed before its end, so that the end goes by its name.
  bool closed;
  /// What stands under the target: "old" as a file, read-only or not, or a
  /// folder. (Wine's rename takes a read-only file's place by itself;
  /// Windows refuses it unless asked.)
  enum class Target { file, read_only_file, folder } target;
  /// Whether it is committed, and how over a read-only target; rolled back
  /// by hand or by its end otherwise.
  enum class End { commit, commit_over_read_only, roll_back, destroyed } end;
  /// Whether it was committed; what the target holds after, a folder "".
  bool renamed;
  std::string after;
};

void PrintTo(const CommitCase& test, std::ostream* out) { *out << test.name; }

class ReplacementCommitTest : public ::testing::TestWithParam<CommitCase> {};

using Target = CommitCase::Target;
using End = CommitCase::End;

TEST_P(ReplacementCommitTest, LeavesTheTargetWholeAndNoNewFile) {
  const CommitCase& test = GetParam();
  const ScratchFolder scratch;
  const fs::path target = scratch.path() / "list.txt";
  if (test.target == Target::folder) {
    fs::create_directory(target);
  } else {
    write_file(target, "old");
    if (test.target == Target::read_only_file) SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY);
  }
  if (test.given_name) {
    write_file(scratch.path() / "list.new", "stale");
    SetFileAttributesW((scratch.path() / "list.new").c_str(), FILE_ATTRIBUTE_READONLY);
  }
  DWORD error = ERROR_INVALID_FUNCTION;
  {
    std::optional<ReplacementFile> file;
    if (test.given_name) {
      file.emplace(ReplacementFile::Named{scratch.path() / "list.new"});
    } else {
      file.emplace(target.wstring());
    }
    ASSERT_EQ(file->error(), 0u);
    ASSERT_EQ(file->write("new"), 0u);
    ASSERT_EQ(file->flush(), 0u);
    if (test.closed) {
      ASSERT_EQ(file->close(), 0u);
      EXPECT_EQ(read_file(file->path()), "new") << "a closed file can be read";
    }
    EXPECT_EQ(names_in(scratch.path()).size(), 2u) << "the new file stands beside its target";
    switch (test.end) {
      case End::commit:
        error = file->commit(target);
        break;
      case End::commit_over_read_only:
        error = file->commit(target, ReadOnlyTarget::replaced);
        break;
      case End::roll_back:
        EXPECT_EQ(file->roll_back(), 0u);
        break;
      case End::destroyed:
        break;
    }
  }
  EXPECT_EQ(error == 0, test.renamed) << error;
  EXPECT_EQ(names_in(scratch.path()), std::set<std::string>{"list.txt"});
  if (test.target == Target::folder) {
    EXPECT_TRUE(fs::is_directory(target));
  } else {
    EXPECT_EQ(read_file(target), test.after);
    EXPECT_EQ(is_read_only(target), test.target == Target::read_only_file && !test.renamed);
  }
  if (test.target != Target::folder) SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ReplacementCommitTest,
    ::testing::Values(
        CommitCase{"committed", false, false, Target::file, End::commit, true, "new"},
        CommitCase{"under a name of its own, over a read-only one left there", true, false, Target::file,
                   End::commit, true, "new"},
        CommitCase{"over a read-only file, asked to take its place", false, false, Target::read_only_file,
                   End::commit_over_read_only, true, "new"},
        CommitCase{"over a folder: refused", false, false, Target::folder, End::commit_over_read_only, false,
                   ""},
        CommitCase{"rolled back", false, false, Target::file, End::roll_back, false, "old"},
        CommitCase{"under a name of its own, rolled back", true, false, Target::file, End::roll_back, false,
                   "old"},
        CommitCase{"ended uncommitted", false, false, Target::file, End::destroyed, false, "old"},
        CommitCase{"closed, then committed", true, true, Target::file, End::commit, true, "new"},
        CommitCase{"closed, over a folder: refused", true, true, Target::folder, End::commit, false, ""},
        CommitCase{"closed, then ended uncommitted", false, true, Target::file, End::destroyed, false,
                   "old"}));

// A process ended by the system before the commit (Ctrl+C, TerminateProcess)
// leaves no new file that is still open: the system deletes it with its
// handle. The child that the
// death test starts runs this test again: it finds the parent's folder in
// the environment.
TEST(ReplacementFileDeathTest, AProcessEndedBeforeTheCommitLeavesNoNewFile) {
  constexpr const wchar_t* variable = L"KORVALE_REPLACEMENT_FOLDER";
  std::optional<ScratchFolder> scratch;
  fs::path folder;
  wchar_t given[MAX_PATH + 1] = {};
  if (GetEnvironmentVariableW(variable, given, MAX_PATH + 1) != 0) {
    folder = given;
  } else {
    scratch.emplace();
    folder = scratch->path();
    write_file(folder / "list.txt", "old");
    write_file(folder / "other.txt", "old");
    SetEnvironmentVariableW(variable, folder.c_str());
  }
  EXPECT_EXIT(
      {
        ReplacementFile done(folder / "other.txt");
        if (done.write("new") != 0 || done.commit(folder / "other.txt") != 0) ExitProcess(3);
        // Never destroyed: only the system may remove them.
        auto* const named = new ReplacementFile(ReplacementFile::Named{folder / "list.new"});
        auto* const temporary = new ReplacementFile((folder / "list.txt").wstring());
        if (named->write("half") != 0 || temporary->write("half") != 0) ExitProcess(4);
        TerminateProcess(GetCurrentProcess(), 7);
      },
      ::testing::ExitedWithCode(7), "");
  SetEnvironmentVariableW(variable, nullptr);
  EXPECT_EQ(names_in(folder), (std::set<std::string>{"list.txt", "other.txt"}));
  EXPECT_EQ(read_file(folder / "list.txt"), "old");
  EXPECT_EQ(read_file(folder / "other.txt"), "new");
}

TEST(ReplacementFile, ReadsFromAnOffsetToTheEndOrAtMostABound) {
  const ScratchFolder scratch;
  const std::string text(200000, 'x');
  write_file(scratch.path() / "big.txt", text + "end");
  const OwnedHandle opened(CreateFileW((scratch.path() / "big.txt").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_NE(opened.get(), INVALID_HANDLE_VALUE);
  struct Case {
    std::uint64_t start;
    std::uint64_t most;
    std::string bytes;
  };
  for (const Case& c : {Case{0, ~std::uint64_t{0}, text + "end"}, Case{200000, 100, "end"},
                        Case{199999, 2, "xe"}, Case{300000, 10, ""}}) {
    std::string bytes = "stale";
    EXPECT_EQ(read_from(opened.get(), c.start, c.most, bytes), 0u);
    EXPECT_EQ(bytes, c.bytes) << c.start << " " << c.most;
  }
}

}  // namespace
}  // namespace korvale
