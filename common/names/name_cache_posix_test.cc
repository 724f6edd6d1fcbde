/*
 * Checks how names written the DOS way are found on a real file system, and how the names a cache
 * keeps follow what it is told. Each test builds a small tree in a scratch folder, asks a
 * FolderNameCache about it and compares the host paths or name lists that come back. Since the
 * cache lists a folder once, at its first lookup, the order of writes and lookups matters: a file
 * written earlier is seen, one written later is not until the cache is told. The last test swaps
 * the process-wide table of system calls to make opening a folder fail.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/dos_names.h"
#include "names/name_cache_posix.h"
#include "os/posix_calls.h"
#include "support/expect_fatal.h"
#include "support/scratch_folder.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;
using testing::throws_fatal;
using testing::write_file;

// GoogleTest builds a new fixture for each test, so neither the tree nor the names kept by
// `names_` pass from one test to the next.
class DosPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(root() / "EAW" / "FRNTLINE.DAT", "x");
    write_file(root() / "EAW" / "Sub" / "inner.dat", "y");
    write_file(root() / "EAW" / "caf\xC3\xA9.dat", "z");  // "café.dat" in UTF-8
  }
  // The environment belongs to the whole process, so a prefix set by one test would otherwise
  // still be read by the next.
  void TearDown() override { unsetenv("WINEPREFIX"); }
  const fs::path& root() const { return scratch_.path(); }
  std::string dos(std::string_view relative) const { return scratch_.dos(relative); }

  ScratchFolder scratch_;
  FolderNameCache names_;
};

TEST_F(DosPathTest, FindsEveryComponentRegardlessOfCaseAndSeparator) {
  struct Case {
    std::string name;
    fs::path expected;
  };
  // Dot components are joined to the path without a lookup, so "Sub\..\.\" stays in the expected
  // path, while the empty component of a double separator is dropped. The bytes E9 and C9 become
  // UTF-8 first and then fold to the same key, so both reach the one file.
  const Case cases[] = {
      {dos("eaw\\Frntline.dat"), root() / "EAW" / "FRNTLINE.DAT"},
      {root().string() + "/Eaw/sub/INNER.DAT", root() / "EAW" / "Sub" / "inner.dat"},
      {dos("EAW/Sub\\..\\.\\frntline.dat"), root() / "EAW" / "Sub" / ".." / "." / "FRNTLINE.DAT"},
      {dos("EAW\\\\FRNTLINE.DAT"), root() / "EAW" / "FRNTLINE.DAT"},
      {dos("EAW\\caf\xE9.dat"), root() / "EAW" / "caf\xC3\xA9.dat"},  // Windows-1252 é
      {dos("EAW\\CAF\xC9.DAT"), root() / "EAW" / "caf\xC3\xA9.dat"},  // and É
  };
  for (const Case& c : cases) {
    const HostName host = names_.find(c.name);
    EXPECT_TRUE(host.folder_found) << c.name;
    EXPECT_TRUE(host.exists) << c.name;
    EXPECT_EQ(host.path, c.expected.string()) << c.name;
  }
}

TEST_F(DosPathTest, MissingEntriesAndFolders) {
  // The folder part takes the spelling on disk ("eaw" gives "EAW"), but a last component without
  // an entry stays as written.
  const HostName missing_file = names_.find(dos("eaw\\New.dat"));
  EXPECT_TRUE(missing_file.folder_found);
  EXPECT_FALSE(missing_file.exists);
  EXPECT_EQ(missing_file.path, (root() / "EAW" / "New.dat").string());

  // Three ways to miss a folder: it is not there, a file stands in its place, or a final separator
  // makes the last name a folder to be found.
  for (const std::string& name :
       {dos("Nope\\FRNTLINE.DAT"), dos("EAW\\FRNTLINE.DAT\\x"), dos("EAW\\Nope\\")}) {
    const HostName host = names_.find(name);
    EXPECT_FALSE(host.folder_found) << name;
    EXPECT_FALSE(host.exists) << name;
    EXPECT_EQ(names_.find_folder(name), std::nullopt) << name;
  }
}

TEST_F(DosPathTest, ExactNameWinsOverOneThatDiffersInCase) {
  // Written before the first lookup, so the listing holds both spellings. Plain byte order would
  // put the one in capitals first for either question.
  write_file(root() / "EAW" / "frntline.dat", "lower");
  EXPECT_EQ(names_.find(dos("EAW\\frntline.dat")).path, (root() / "EAW" / "frntline.dat").string());
  EXPECT_EQ(names_.find(dos("EAW\\FRNTLINE.DAT")).path, (root() / "EAW" / "FRNTLINE.DAT").string());
}

TEST_F(DosPathTest, RelativeNamesStartInTheCurrentFolder) {
  const testing::CurrentFolder current(root() / "EAW" / "Sub");
  EXPECT_EQ(names_.find("..\\frntline.dat").path, "../FRNTLINE.DAT");
  EXPECT_EQ(names_.find("INNER.dat").path, "inner.dat");
  // With no separator the folder part is empty, which is handed out as ".".
  EXPECT_EQ(names_.find_folder("INNER.dat"), ".");
  EXPECT_EQ(names_.find_folder("..\\*.*"), "..");
  // A last component of "." or ".." counts as part of the folder, with or without a final
  // separator, so no entry name is left over.
  for (const auto& [text, path] :
       {std::pair{"..\\", ".."}, {"..", ".."}, {".", "."}, {"..\\..", "../.."}, {"..\\Sub\\.", "../Sub/."}}) {
    SCOPED_TRACE(text);
    const HostName folder = names_.find(text);
    EXPECT_TRUE(folder.exists);
    EXPECT_TRUE(folder.name.empty()) << "it names a folder";
    EXPECT_EQ(folder.path, path);
  }
}

TEST_F(DosPathTest, DriveLettersAreWineDriveFolders) {
  fs::create_directories(root() / "prefix" / "dosdevices");
  // The link's target is relative to "dosdevices", two levels below the root. Its name is in small
  // letters because the lookup lowers the drive letter: "E:" leads to "dosdevices/e:".
  fs::create_directory_symlink("../../EAW", root() / "prefix" / "dosdevices" / "e:");
  setenv("WINEPREFIX", (root() / "prefix").c_str(), 1);

  for (const char* name : {"E:\\frntline.dat", "e:/SUB/../Frntline.dat", "E:Frntline.dat"}) {
    const HostName host = names_.find(name);
    EXPECT_TRUE(host.exists) << name;
    // The path found runs through the drive link, so its text differs from the expected one; only
    // the file behind both can be compared.
    EXPECT_TRUE(fs::equivalent(host.path, root() / "EAW" / "FRNTLINE.DAT")) << name;
  }
  const std::optional<std::string> drive = names_.find_folder("E:*.*");
  ASSERT_TRUE(drive.has_value());
  EXPECT_TRUE(fs::equivalent(*drive, root() / "EAW"));
  EXPECT_TRUE(names_.find("E:").exists);

  EXPECT_FALSE(names_.find("Q:\\frntline.dat").folder_found);
  EXPECT_EQ(names_.find_folder("Q:\\*.*"), std::nullopt);
}

TEST_F(DosPathTest, KeptNamesFollowWhatTheRunTellsOfAndAForgottenFolderIsReadAgain) {
  const std::string eaw = (root() / "EAW").string();
  // This first lookup lists the folder; the two files written below come too late for that
  // listing.
  EXPECT_EQ(names_.twins(eaw, "frntline.dat"), std::vector<std::string>{"FRNTLINE.DAT"});
  EXPECT_FALSE(names_.is_absent(eaw, "Frntline.dat"));
  EXPECT_TRUE(names_.is_absent(eaw, "Targets.dat"));
  write_file(root() / "EAW" / "frntline.dat", "twin");
  write_file(root() / "EAW" / "Frntline.dat", "twin");
  EXPECT_EQ(names_.twins(eaw, "frntline.dat"), std::vector<std::string>{"FRNTLINE.DAT"}) << "not told of";
  names_.added(eaw, "frntline.dat");
  // "Frntline.dat" is on disk but was never told of, so there is no exact match to put first and
  // the kept names come in byte order.
  EXPECT_EQ(names_.twins(eaw, "Frntline.dat"), (std::vector<std::string>{"FRNTLINE.DAT", "frntline.dat"}));
  EXPECT_EQ(names_.matching_files(eaw, "F*.dat"), (std::vector<std::string>{"FRNTLINE.DAT", "frntline.dat"}));
  // Only the kept name goes; the file stays on disk, which is why it is back once the folder is
  // forgotten and listed again.
  names_.removed(eaw, "FRNTLINE.DAT");
  EXPECT_EQ(names_.twins(eaw, "FRNTLINE.DAT"), std::vector<std::string>{"frntline.dat"});
  names_.forget(eaw);
  EXPECT_EQ(names_.twins(eaw, "frntline.dat"),
            (std::vector<std::string>{"frntline.dat", "FRNTLINE.DAT", "Frntline.dat"}));
  EXPECT_EQ(names_.matching_files(eaw, "*.*"),
            (std::vector<std::string>{"FRNTLINE.DAT", "Frntline.dat", "caf\xC3\xA9.dat", "frntline.dat"}))
      << "files only, in byte order";
}

// Only the names that start as a pattern does are tried: none that the
// pattern matches may be left out, whatever its letter case, extension or dots.
TEST_F(DosPathTest, APatternFindsEveryFileTheMatcherAccepts) {
  const fs::path folder = root() / "Many";
  // The set mixes names sharing a folded key ("p51.tpc", "P51.TPC"), names with no dot, a leading
  // dot or several, and non-ASCII letters. One literal is split before "a.dat" because "a" is a
  // hex digit and would be read as part of the escape.
  const std::vector<std::string> files = {"P",
                                          "P.TPC",
                                          "p51.tpc",
                                          "P51.TPC",
                                          "Pa.3DZ",
                                          "O9.TPC",
                                          "Q1.TPC",
                                          "ABC",
                                          "abc.d",
                                          "Abc.dat",
                                          "abcd.x",
                                          "a.b.c",
                                          "x.flt",
                                          "TargDunk.dat",
                                          ".flt",
                                          "Ptpc",
                                          "P51.TPC.bak",
                                          "\xC3\x89t\xC3\xA9.dat",
                                          "\xC3\xA9" "a.dat",
                                          "\xC3\xA8.dat"};
  for (const std::string& name : files) write_file(folder / name, name);
  // Its name fits "P*.TPC", but it is a folder and not in `files`, so a result that held it would
  // differ from the expected list.
  fs::create_directory(folder / "Psub.TPC");
  const char* const patterns[] = {"P*.TPC",  "p*.3dz",      "*.flt", "abc.*", "ABC*", "a.b*",
                                  "*Dunk.*", "\xC3\x89*.*", "Q*",    "*.*",   "Z*.*"};
  for (const char* pattern : patterns) {
    std::vector<std::string> expected;
    for (const std::string& name : files) {
      // The expected list tries every name against the matcher, without the shortcut of the cache,
      // which for "abc.*" starts at the folded names beginning with "abc".
      if (matches_dos_pattern(name, pattern)) expected.push_back(name);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_.matching_files(folder.string(), pattern), expected) << pattern;
  }
}

TEST_F(DosPathTest, NothingIsAbsentInAFolderThatCannotBeListed) {
  if (geteuid() == 0) GTEST_SKIP() << "root lists every folder; run as another user to try an unlistable one";
  const std::string eaw = (root() / "EAW").string();
  // Without the read right the folder cannot be listed, yet the execute right still lets an entry
  // be reached by its exact name.
  fs::permissions(root() / "EAW", fs::perms::owner_write | fs::perms::owner_exec);
  EXPECT_FALSE(names_.is_absent(eaw, "Targets.dat"));
  EXPECT_TRUE(names_.find(dos("EAW\\FRNTLINE.DAT")).exists) << "the exact name is still found";
  // Until the read right is back, nothing run by this user can list the folder, as a recursive
  // removal of the tree must.
  fs::permissions(root() / "EAW", fs::perms::owner_all);
}

// The error the open of a folder "EAW" fails with, in the test below.
int eaw_open_error = 0;

// Fails only when the path's last component is "EAW"; the folders above it, which are listed on
// the way down, still open through the real call.
int open_failing_for_eaw(const char* path, int flags, mode_t mode) {
  if (fs::path(path).filename() == "EAW") {
    errno = eaw_open_error;
    return -1;
  }
  return system_calls.open(path, flags, mode);
}

TEST_F(DosPathTest, AFolderThatCannotBeOpenedIsUnlistedOnlyWhenItMayNotBeListed) {
  const std::string eaw = (root() / "EAW").string();
  posix_calls.open = open_failing_for_eaw;
  for (const int error : {EACCES, EPERM}) {
    SCOPED_TRACE(error);
    eaw_open_error = error;
    // A refusal is kept as an unlisted folder, so a cache used for EACCES would not open the
    // folder again and EPERM would go untried.
    FolderNameCache names;
    EXPECT_FALSE(names.is_absent(eaw, "Targets.dat"));
    EXPECT_TRUE(names.find(dos("EAW\\FRNTLINE.DAT")).exists) << "the exact name is still found";
  }
  for (const int error : {EIO, ENOMEM, EMFILE}) {
    SCOPED_TRACE(error);
    eaw_open_error = error;
    FolderNameCache names;
    errno = error;
    const std::string reason = std::strerror(error);
    EXPECT_TRUE(throws_fatal([&] { names.find(dos("EAW\\frntline.dat")); },
                             "The folder " + eaw + " could not be read", reason));
    // The failed open threw before anything was kept for the folder, so this second question opens
    // it again and fails the same way.
    EXPECT_TRUE(throws_fatal([&] { names.is_absent(eaw, "Targets.dat"); },
                             "The folder " + eaw + " could not be read", reason))
        << "an error is not kept as an unlisted folder";
  }
  // The table is shared by the whole process: left as it is, later tests would fail to open their
  // own "EAW".
  posix_calls = system_calls;
}

}  // namespace
}  // namespace korvale
