/*
 * Checks DOS name lookup on a POSIX file system, from pure string comparison up to real folders.
 * The pattern and letter-case tests run tables through the matching functions and touch no files.
 * The fixture tests build a small folder tree, pass names spelled the DOS way to the lookup
 * functions and compare the host paths returned. The drive test also points WINEPREFIX into that
 * tree, so drive letters resolve there.
 */
#include "dos_path.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "scratch_folder.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;
using testing::write_file;

struct PatternCase {
  const char* name;
  const char* pattern;
  bool matches;
};

TEST(DosPattern, StarStandsForAnyRunWithinNameOrExtension) {
  // Name and extension are matched separately, split at the last dot: "Dunk.x.dat" gives the name
  // "Dunk.x", which "*Dunk" cannot end on. "README" has an empty extension, which "*" accepts but
  // "TPC" does not. For "abcbc" against "a*bc", the star first takes nothing, "bc" fits too early,
  // and the star then grows to "bc" so that the final "bc" matches.
  const PatternCase cases[] = {
      {"P51.TPC", "P*.TPC", true},
      {"p38h.tpc", "P*.TPC", true},
      {"P.TPC", "P*.TPC", true},
      {"AP51.TPC", "P*.TPC", false},
      {"P51.TPCX", "P*.TPC", false},
      {"P51", "P*.TPC", false},
      {"README", "*.*", true},
      {".hidden", "*.*", true},
      {"a.b.c", "*.*", true},
      {"TargDunk.dat", "*Dunk.*", true},
      {"TARGDUNK", "*Dunk.*", true},
      {"DunkTarg.dat", "*Dunk.*", false},
      {"Dunk.x.dat", "*Dunk.*", false},
      {"x.flt", "*.flt", true},
      {"x.flt.bak", "*.flt", false},
      {"x.fltx", "*.flt", false},
      {"Outside1.mpc", "Outsid*.mpc", true},
      {"OUTSID.MPC", "Outsid*.mpc", true},
      {"Outsi.mpc", "Outsid*.mpc", false},
      {"abcbc.x", "a*bc.x", true},
      {"abcb.x", "a*bc.x", false},
      {"name", "*", true},
      {"name.ext", "*", false},
      {"Frntline.dat", "FRNTLINE.DAT", true},
      {"Frntline.dat", "Frntlin.dat", false},
      {"\xC3\x89t\xC3\xA9.dat", "\xC3\xA9T\xC3\x89.*", true},  // "Été.dat", "éTÉ.*"
  };
  for (const PatternCase& c : cases) {
    EXPECT_EQ(matches_dos_pattern(c.name, c.pattern), c.matches) << c.name << " against " << c.pattern;
  }
}

TEST(DosName, LetterCaseIsIgnoredForLettersOnly) {
  // The false rows sit just outside the folded ranges. Adding 0x20 to the second byte of × (0x97)
  // would give ÷ (0xB7), and to that of ß (0x9F) would give ÿ (0xBF). Ÿ changes both bytes to
  // reach ÿ.
  const PatternCase cases[] = {
      {"FRNTLINE.DAT", "Frntline.dat", true},
      {"Frntline.dat", "Frntline.da", false},
      {"[x]", "{x}", false},            // 0x5B/0x7B are no letters
      {"@", "`", false},                // nor 0x40/0x60
      {"\xC3\x89", "\xC3\xA9", true},   // É é
      {"\xC3\x9E", "\xC3\xBE", true},   // Þ þ
      {"\xC3\x97", "\xC3\xB7", false},  // × ÷
      {"\xC3\x9F", "\xC3\xBF", false},  // ß ÿ
      {"\xC5\xA0", "\xC5\xA1", true},   // Š š
      {"\xC5\xB8", "\xC3\xBF", true},   // Ÿ ÿ
      {"\xC3\x89", "E", false},
  };
  for (const PatternCase& c : cases) {
    EXPECT_EQ(same_name_ignoring_case(c.name, c.pattern), c.matches) << c.name << " and " << c.pattern;
    // Equality must not depend on which side holds the capital.
    EXPECT_EQ(same_name_ignoring_case(c.pattern, c.name), c.matches) << c.pattern << " and " << c.name;
  }
}

/// Backslashes for the slashes of a host path: the DOS way of writing it.
std::string dos(const fs::path& path) {
  std::string text = path.string();
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

class DosPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(root() / "EAW" / "FRNTLINE.DAT", "x");
    write_file(root() / "EAW" / "Sub" / "inner.dat", "y");
    write_file(root() / "EAW" / "caf\xC3\xA9.dat", "z");  // "café.dat" in UTF-8
  }
  // The environment belongs to the whole process, so a prefix left set would reach later tests.
  // This also runs when an ASSERT ends a test early.
  void TearDown() override { unsetenv("WINEPREFIX"); }
  const fs::path& root() const { return scratch_.path(); }

 private:
  ScratchFolder scratch_;
};

TEST_F(DosPathTest, FindsEveryComponentRegardlessOfCaseAndSeparator) {
  struct Case {
    std::string name;
    fs::path expected;
  };
  // Paths are compared as strings, so "." and ".." must survive in the result, while a doubled
  // separator adds no component.
  const Case cases[] = {
      {dos(root()) + "\\eaw\\Frntline.dat", root() / "EAW" / "FRNTLINE.DAT"},
      {root().string() + "/Eaw/sub/INNER.DAT", root() / "EAW" / "Sub" / "inner.dat"},
      {dos(root()) + "\\EAW/Sub\\..\\.\\frntline.dat", root() / "EAW" / "Sub" / ".." / "." / "FRNTLINE.DAT"},
      {dos(root()) + "\\EAW\\\\FRNTLINE.DAT", root() / "EAW" / "FRNTLINE.DAT"},
      {dos(root()) + "\\EAW\\caf\xE9.dat", root() / "EAW" / "caf\xC3\xA9.dat"},  // Windows-1252 é
      {dos(root()) + "\\EAW\\CAF\xC9.DAT", root() / "EAW" / "caf\xC3\xA9.dat"},  // and É
  };
  for (const Case& c : cases) {
    const HostName host = find_dos_name(c.name);
    EXPECT_TRUE(host.folder_found) << c.name;
    EXPECT_TRUE(host.exists) << c.name;
    EXPECT_EQ(host.path, c.expected.string()) << c.name;
  }
}

TEST_F(DosPathTest, MissingEntriesAndFolders) {
  const HostName missing_file = find_dos_name(dos(root()) + "\\eaw\\New.dat");
  EXPECT_TRUE(missing_file.folder_found);
  EXPECT_FALSE(missing_file.exists);
  EXPECT_EQ(missing_file.path, (root() / "EAW" / "New.dat").string());

  // Three ways to lack a folder: a missing one midway, a file used as a folder, and a missing one
  // before a trailing separator, where no last component remains.
  for (const std::string& name : {dos(root()) + "\\Nope\\FRNTLINE.DAT",
                                  dos(root()) + "\\EAW\\FRNTLINE.DAT\\x", dos(root()) + "\\EAW\\Nope\\"}) {
    const HostName host = find_dos_name(name);
    EXPECT_FALSE(host.folder_found) << name;
    EXPECT_FALSE(host.exists) << name;
    EXPECT_EQ(find_dos_folder(name), std::nullopt) << name;
  }
}

TEST_F(DosPathTest, ExactNameWinsOverOneThatDiffersInCase) {
  // By byte order alone "FRNTLINE.DAT" would win both lookups, as capitals sort first; the exact
  // name has to be tried before the folder is scanned.
  write_file(root() / "EAW" / "frntline.dat", "lower");
  EXPECT_EQ(find_dos_name(dos(root()) + "\\EAW\\frntline.dat").path,
            (root() / "EAW" / "frntline.dat").string());
  EXPECT_EQ(find_dos_name(dos(root()) + "\\EAW\\FRNTLINE.DAT").path,
            (root() / "EAW" / "FRNTLINE.DAT").string());
}

TEST_F(DosPathTest, RelativeNamesStartInTheCurrentFolder) {
  const testing::CurrentFolder current(root() / "EAW" / "Sub");
  EXPECT_EQ(find_dos_name("..\\frntline.dat").path, "../FRNTLINE.DAT");
  EXPECT_EQ(find_dos_name("INNER.dat").path, "inner.dat");
  // A name without a folder part yields ".", not an empty path.
  EXPECT_EQ(find_dos_folder("INNER.dat"), ".");
  EXPECT_EQ(find_dos_folder("..\\*.*"), "..");
  const HostName folder = find_dos_name("..\\");
  EXPECT_TRUE(folder.exists);
  EXPECT_EQ(folder.path, "..");
}

TEST_F(DosPathTest, DriveLettersAreWineDriveFolders) {
  fs::create_directories(root() / "prefix" / "dosdevices");
  // The link is named in lower case because the lookup lowers the drive letter. Its target is
  // relative to dosdevices, so two steps up lead to the root.
  fs::create_directory_symlink("../../EAW", root() / "prefix" / "dosdevices" / "e:");
  setenv("WINEPREFIX", (root() / "prefix").c_str(), 1);

  for (const char* name : {"E:\\frntline.dat", "e:/SUB/../Frntline.dat", "E:Frntline.dat"}) {
    const HostName host = find_dos_name(name);
    EXPECT_TRUE(host.exists) << name;
    // The found path runs through the link and may keep "..", so the files are compared rather
    // than the strings.
    EXPECT_TRUE(fs::equivalent(host.path, root() / "EAW" / "FRNTLINE.DAT")) << name;
  }
  const std::optional<std::string> drive = find_dos_folder("E:*.*");
  ASSERT_TRUE(drive.has_value());
  EXPECT_TRUE(fs::equivalent(*drive, root() / "EAW"));
  EXPECT_TRUE(find_dos_name("E:").exists);

  // With no link for the drive, the start folder itself is missing and nothing below it is
  // searched.
  EXPECT_FALSE(find_dos_name("Q:\\frntline.dat").folder_found);
  EXPECT_EQ(find_dos_folder("Q:\\*.*"), std::nullopt);
}

}  // namespace
}  // namespace korvale
