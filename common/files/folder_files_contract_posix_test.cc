// The contracts of the file work, the byte read, the run log's file work and
// the folder lock, held by the POSIX backends on real folders.

#include <memory>

#include "contract/folder_files_contract.h"
#include "contract/folder_lock_contract.h"
#include "contract/log_file_contract.h"
#include "files/system_files_posix.h"

namespace korvale::contract {
namespace {

class PosixFolderWork : public ScratchLayout {
 public:
  /// A POSIX folder may hold names that differ only in letter case.
  static constexpr bool holds_twins = true;
  static constexpr bool system_search = false;

  NameLookup& lookup() { return *lookup_; }
  StoreFiles& files() { return *files_; }

 private:
  FolderNameCache names_;
  std::unique_ptr<NameLookup> lookup_ = make_posix_name_lookup(names_);
  std::unique_ptr<StoreFiles> files_ = make_posix_store_files(names_);
};

class PosixBytes : public ScratchBytes {
 public:
  ByteReader& reader() { return reader_; }
  void line_runs() { names_.line_runs(); }

 private:
  FolderNameCache names_;
  PosixByteReader reader_{names_};
};

class PosixLog : public ScratchLayout {
 public:
  LogFile& log() { return *log_; }

 private:
  std::unique_ptr<LogFile> log_ = make_system_log_file();
};

/// flock locks belong to an open file description: the locks of another
/// object exclude those of this one as those of another program do.
class PosixLocks : public ScratchLayout {
 public:
  FolderLocks& locks() { return *locks_; }
  void hold_elsewhere(const std::string& folder) {
    if (!elsewhere_) elsewhere_ = make_folder_locks();
    ASSERT_TRUE(elsewhere_->lock(folder));
  }
  void let_go_elsewhere() { elsewhere_.reset(); }

 private:
  std::unique_ptr<FolderLocks> locks_ = make_folder_locks();
  std::unique_ptr<FolderLocks> elsewhere_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Posix, FolderWorkContract, PosixFolderWork);
INSTANTIATE_TYPED_TEST_SUITE_P(Posix, LogFileContract, PosixLog);
INSTANTIATE_TYPED_TEST_SUITE_P(Posix, FolderLockContract, PosixLocks);
INSTANTIATE_TYPED_TEST_SUITE_P(Posix, ByteReadContract, PosixBytes);

}  // namespace
}  // namespace korvale::contract
