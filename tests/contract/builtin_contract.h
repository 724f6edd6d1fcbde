#pragma once

// The contract of the built-in COPY and ERASE (builtin.h) over a platform's
// names and file work: the same lines do the same to the same folders on
// every platform (POSIX, Win32 under Wine or not, folders in memory).
//
// A backend is a backend of the folder work (folder_files_contract.h) with:
//   std::unique_ptr<Interpreter> builtin(Say say);   the built-in commands
//                                                    over its names and files

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "commands/interpreter.h"
#include "contract/folder_files_contract.h"

namespace korvale::contract {

// The tests of the built-in take the layout of the folder work's contract,
// not its suites.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FolderWorkContract);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ByteReadContract);

template <class Backend>
class BuiltinContract : public ::testing::Test {
 protected:
  /// root/SIM and root/ADD, each with the files given, laid out before the
  /// backend first looks.
  void SetUp() override {
    sim_ = backend_.files().joined(backend_.root(), "SIM");
    add_ = backend_.files().joined(backend_.root(), "ADD");
    backend_.add_folder(sim_);
    backend_.add_folder(add_);
  }
  /// An operand as a line writes it, from the root: "SIM\\P*.TPC".
  std::string operand(const std::string& path) const { return backend_.root() + "\\" + path; }
  int copy(const std::string& from, const std::string& to) {
    return run(copy_command(operand(from), operand(to)));
  }
  int erase(const std::string& pattern) { return run(erase_command(operand(pattern))); }
  int run(const Command& command) {
    said_.clear();
    const std::unique_ptr<Interpreter> builtin =
        backend_.builtin([this](std::string_view message) { said_.emplace_back(message); });
    return builtin->execute(command);
  }

  Backend backend_;
  std::string sim_;
  std::string add_;
  std::vector<std::string> said_;
};

TYPED_TEST_SUITE_P(BuiltinContract);

TYPED_TEST_P(BuiltinContract, ACopyHasTheBytesAndTimeOfTheSourceUnderTheDestinationsSpelling) {
  this->backend_.add_file(this->add_, "Dnames.str", binary_bytes);
  this->backend_.add_file(this->add_, "Frntli03.dat", "front line");
  this->backend_.add_file(this->sim_, "DNAMES.STR", "old names");
  this->backend_.add_file(this->sim_, "Frntline.dat", "old front line, longer than the new one");
  EXPECT_EQ(this->copy("ADD\\Dnames.str", "SIM"), 0);
  EXPECT_EQ(this->copy("ADD\\Frntli03.dat", "SIM\\frntline.dat"), 0);
  EXPECT_EQ(this->backend_.files_in(this->sim_), (std::set<std::string>{"DNAMES.STR", "Frntline.dat"}));
  const std::optional<SeenFile> names = this->backend_.file(this->sim_, "DNAMES.STR");
  ASSERT_TRUE(names);
  EXPECT_EQ(names->bytes, binary_bytes);
  EXPECT_EQ(names->stamp, this->backend_.old_stamp()) << "the source's modification time";
  EXPECT_EQ(this->backend_.file(this->sim_, "Frntline.dat")->bytes, "front line");
}

TYPED_TEST_P(BuiltinContract, EveryFileOfASetUnderItsOwnName) {
  this->backend_.add_folder(this->backend_.files().joined(this->add_, "SP09"));
  const std::string set = this->backend_.files().joined(this->add_, "SP09");
  this->backend_.add_file(set, "SP09.TPC", "set 4 skin");
  this->backend_.add_file(set, "SP09_Nose.TPC", "set 4 nose");
  this->backend_.add_file(this->sim_, "sp09.tpc", "set 1 skin");
  EXPECT_EQ(this->copy("ADD\\SP09\\*.*", "SIM\\*.*"), 0);
  EXPECT_EQ(this->backend_.files_in(this->sim_), (std::set<std::string>{"sp09.tpc", "SP09_Nose.TPC"}));
  EXPECT_EQ(this->backend_.file(this->sim_, "sp09.tpc")->bytes, "set 4 skin");
}

// A pattern matches long names only: no made-up short name of a longer
// extension ("P51D~1.TPC", "MISSIO~1.FLT") brings a file into an ERASE.
TYPED_TEST_P(BuiltinContract, AnEraseMatchesLongNamesOnly) {
  for (const char* name : {"P38H.TPC", "p51d.tpc", "P51D.TPC_OLD", "PSpare.3DZ", "Mission.flt", "Mission.fltx",
                           "Readme.txt", "My Plane.TPC"}) {
    this->backend_.add_file(this->sim_, name, name);
  }
  EXPECT_EQ(this->erase("SIM\\P*.TPC"), 0);
  EXPECT_EQ(this->erase("SIM\\*.flt"), 0);
  EXPECT_EQ(this->backend_.files_in(this->sim_),
            (std::set<std::string>{"P51D.TPC_OLD", "PSpare.3DZ", "Mission.fltx", "Readme.txt", "My Plane.TPC"}));
  EXPECT_EQ(this->erase("SIM\\*.flt"), 0) << "nothing left to erase is no failure";
}

// A read-only file is written over and erased as any other; the copy keeps
// the attribute of the file it replaced.
TYPED_TEST_P(BuiltinContract, ReadOnlyFilesAreReplacedAndErased) {
  this->backend_.add_file(this->add_, "Targets.dat", "new targets");
  this->backend_.add_file(this->sim_, "Targets.dat", "old targets");
  this->backend_.add_file(this->sim_, "POld.TPC", "old skin");
  this->backend_.make_read_only(this->sim_, "Targets.dat");
  this->backend_.make_read_only(this->sim_, "POld.TPC");
  EXPECT_EQ(this->copy("ADD\\Targets.dat", "SIM"), 0);
  EXPECT_EQ(this->erase("SIM\\P*.TPC"), 0);
  EXPECT_TRUE(this->said_.empty()) << this->said_.front();
  EXPECT_EQ(this->backend_.files_in(this->sim_), std::set<std::string>{"Targets.dat"});
  const std::optional<SeenFile> targets = this->backend_.file(this->sim_, "Targets.dat");
  EXPECT_EQ(targets->bytes, "new targets");
  EXPECT_TRUE(targets->read_only);
}

TYPED_TEST_P(BuiltinContract, ALineThatFindsNoFileChangesNothingAndSaysWhy) {
  this->backend_.add_file(this->sim_, "Targets.dat", "old targets");
  EXPECT_EQ(this->copy("ADD\\Missing.dat", "SIM\\Targets.dat"), 1);
  ASSERT_EQ(this->said_.size(), 1u);
  EXPECT_EQ(this->said_.front().rfind("File not found - ", 0), 0u) << this->said_.front();
  EXPECT_EQ(this->backend_.file(this->sim_, "Targets.dat")->bytes, "old targets");
  EXPECT_EQ(this->backend_.files_in(this->sim_), std::set<std::string>{"Targets.dat"});
}

REGISTER_TYPED_TEST_SUITE_P(BuiltinContract, ACopyHasTheBytesAndTimeOfTheSourceUnderTheDestinationsSpelling,
                            EveryFileOfASetUnderItsOwnName, AnEraseMatchesLongNamesOnly,
                            ReadOnlyFilesAreReplacedAndErased, ALineThatFindsNoFileChangesNothingAndSaysWhy);

}  // namespace korvale::contract
