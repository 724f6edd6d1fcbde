#pragma once

// The contract of the folder lock (FolderLocks), typed tests that this
// platform's own locks and the double of tests/support (MemoryFolderLocks)
// are instantiated with.
//
// A backend is a class with:
//   FolderLocks& locks();   the locks of this run
//   std::string root();     an empty folder, in the form the lookup gives folders
//   void add_folder(const std::string& folder);
//   void hold_elsewhere(const std::string& folder);   another program takes its lock
//   void let_go_elsewhere();                         and lets every one go

#include <gtest/gtest.h>

#include <string>

#include "base/fatal_error.h"
#include "runs/folder_lock.h"

namespace korvale::contract {

template <class Backend>
class FolderLockContract : public ::testing::Test {
 protected:
  FolderLockContract() {
    backend_.add_folder(sim_);
    backend_.add_folder(other_);
  }

  Backend backend_;
  const std::string sim_ = backend_.root() + "/SIM";
  const std::string other_ = backend_.root() + "/OTHER";
};

TYPED_TEST_SUITE_P(FolderLockContract);

TYPED_TEST_P(FolderLockContract, OneHolderAtATime) {
  FolderLocks& locks = this->backend_.locks();
  this->backend_.hold_elsewhere(this->other_);
  EXPECT_FALSE(locks.lock(this->other_)) << "another program holds it";
  EXPECT_TRUE(locks.lock(this->sim_)) << "another folder is not locked";
  EXPECT_TRUE(locks.lock(this->sim_)) << "a lock held is taken again";
  this->backend_.let_go_elsewhere();
  EXPECT_TRUE(locks.lock(this->other_)) << "the other program let go";
  EXPECT_TRUE(locks.lock(this->sim_));
}

TYPED_TEST_P(FolderLockContract, AFolderThatIsNotThereCannotBeLocked) {
  const std::string missing = this->backend_.root() + "/missing";
  try {
    this->backend_.locks().lock(missing);
    ADD_FAILURE() << "the folder was locked";
  } catch (const FatalError& error) {
    EXPECT_EQ(std::string(error.what()), "The folder " + missing + " could not be locked");
    EXPECT_FALSE(error.cause().empty()) << "no reason";
  }
}

REGISTER_TYPED_TEST_SUITE_P(FolderLockContract, OneHolderAtATime, AFolderThatIsNotThereCannotBeLocked);

}  // namespace korvale::contract
