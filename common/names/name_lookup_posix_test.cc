/*
 * Runs the POSIX lookup, over a real FolderNameCache, against files and folders made in a scratch
 * folder. The tests of find(), matching() and files_named() first lay out entries on disk, then
 * compare the results with the exact spellings expected. The key test needs no files: it holds
 * key() to same_name_ignoring_case(), so that the two ways of comparing names cannot drift apart.
 * Operands go in as backslash paths from dos(), while folders come back as host paths.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/dos_names.h"
#include "names/name_lookup.h"
#include "names/name_lookup_posix.h"
#include "support/scratch_folder.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;
using testing::write_file;
using Names = std::vector<std::string>;

class PosixNameLookupTest : public ::testing::Test {
 protected:
  fs::path root() const { return scratch_.path(); }
  std::string dos(std::string_view relative) const { return scratch_.dos(relative); }

  ScratchFolder scratch_;
  // Declared before `names`, which holds a reference to it: members are built in this order and
  // destroyed in reverse.
  FolderNameCache cache_;
  std::unique_ptr<NameLookup> names = make_posix_name_lookup(cache_);
};

TEST_F(PosixNameLookupTest, KeysAreEqualExactlyWhenTheCommandsTakeNamesAsEqual) {
  const std::vector<std::pair<std::string, std::string>> pairs{
      {"Frntline.dat", "FRNTLINE.DAT"},
      {"MainB.pic", "mainb.PIC"},
      {"\xc3\x89t\xc3\xa9", "\xc3\xa9T\xc3\x89"},
      {"\xc5\x92uvre", "\xc5\x93UVRE"},
      {"\xc5\xb8", "\xc3\xbf"},
      {"\xc5\xa0", "\xc5\xa1"},
      {"stra\xc3\x9f"
       "e",
       "STRASSE"},
      {"\xc3\x97", "\xc3\xb7"},
      {"a.dat", "a.dat "},
      {"P1.TPC", "P1.TPD"},
      {"\xc3\x9e", "\xc3\xbe"},
      {"[.dat", "{.dat"},
  };
  for (const auto& [a, b] : pairs) {
    // Only agreement is checked, not which pairs are equal: a pair that both sides take as
    // different passes too.
    EXPECT_EQ(names->key(a) == names->key(b), same_name_ignoring_case(a, b)) << a << " / " << b;
  }
}

TEST_F(PosixNameLookupTest, OperandsAreFoundAsTheBuiltInCommandsFindThem) {
  write_file(root() / "EAW" / "FRNTLINE.DAT", "front");
  fs::create_directories(root() / "EAW" / "Sub.dat");
  // Written in UTF-8; the operand below asks for it in Windows-1252 capitals, \xc9T\xc9, and must
  // get this spelling back.
  write_file(root() / "EAW" / "\xc3\xa9t\xc3\xa9.flt", "model");
  const std::string eaw = (root() / "EAW").string();
  const struct {
    std::string operand;
    FoundOperand::Kind kind;
    std::string folder;
    std::string name;
    bool exists;
  } cases[] = {
      {dos("eaw\\P*.TPC"), FoundOperand::Kind::pattern, eaw, "P*.TPC", false},
      {dos("EAW"), FoundOperand::Kind::folder, eaw, "", false},
      {dos("EAW\\"), FoundOperand::Kind::folder, eaw, "", false},
      {dos("eaw\\Frntline.dat"), FoundOperand::Kind::name, eaw, "FRNTLINE.DAT", true},
      {dos("EAW\\Griddata.dat"), FoundOperand::Kind::name, eaw, "Griddata.dat", false},
      {dos("EAW\\\xc9T\xc9.FLT"), FoundOperand::Kind::name, eaw, "\xc3\xa9t\xc3\xa9.flt", true},
      {dos("EAW\\sub.DAT"), FoundOperand::Kind::folder, eaw + "/Sub.dat", "", false},
      {dos("NONE\\P*.TPC"), FoundOperand::Kind::missing, "", "", false},
      {dos("NONE\\Frntline.dat"), FoundOperand::Kind::missing, "", "", false},
  };
  for (const auto& c : cases) {
    const FoundOperand found = names->find(c.operand);
    EXPECT_EQ(found.kind, c.kind) << c.operand;
    EXPECT_EQ(found.folder, c.folder) << c.operand;
    EXPECT_EQ(found.name, c.name) << c.operand;
    EXPECT_EQ(found.exists, c.exists) << c.operand;
  }
}

TEST_F(PosixNameLookupTest, PatternsAndNamesMatchRegularFilesInAnyLetterCase) {
  const fs::path eaw = root() / "EAW";
  for (const char* name : {"PSTUKA.TPC", "pspit.tpc", ".Hidden.flt", "MyModel.flt", "MainB.pic", "mainb.PIC",
                           "P51D.TPC_OLD", "Frntline.dat"}) {
    write_file(eaw / name, name);
  }
  fs::create_directories(eaw / "PFOLDER.TPC");
  // A link counts by what it leads to: Linked.flt reaches a regular file and is listed,
  // Dangling.flt leads nowhere and is not.
  fs::create_symlink("MyModel.flt", eaw / "Linked.flt");
  fs::create_symlink("gone", eaw / "Dangling.flt");
  // The lists are in byte order, so capitals come first. P51D.TPC_OLD stays out because its
  // extension goes on after TPC, PFOLDER.TPC because it is a folder.
  EXPECT_EQ(names->matching(eaw, "P*.TPC"), (Names{"PSTUKA.TPC", "pspit.tpc"}));
  EXPECT_EQ(names->matching(eaw, "*.flt"), (Names{".Hidden.flt", "Linked.flt", "MyModel.flt"}));
  EXPECT_EQ(names->matching(eaw, "MAINB.pic"), (Names{"MainB.pic", "mainb.PIC"}));
  EXPECT_EQ(names->matching(root() / "none", "*.*"), Names{});
  // Two spellings of one name must each get both files, and the name without a file an empty list
  // in its place.
  const Names wanted{"mainb.pic", "Griddata.dat", "FRNTLINE.DAT", "MAINB.PIC"};
  EXPECT_EQ(
      names->files_named(eaw, wanted),
      (std::vector<Names>{{"MainB.pic", "mainb.PIC"}, {}, {"Frntline.dat"}, {"MainB.pic", "mainb.PIC"}}));
}

}  // namespace
}  // namespace korvale
