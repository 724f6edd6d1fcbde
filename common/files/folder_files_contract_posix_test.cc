// The contract of the file work and the byte read, held by the POSIX
// backends on real folders.

#include <memory>

#include "folder_files_contract.h"
#include "system_files_posix.h"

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

 private:
  FolderNameCache names_;
  PosixByteReader reader_{names_};
};

INSTANTIATE_TYPED_TEST_SUITE_P(Posix, FolderWorkContract, PosixFolderWork);
INSTANTIATE_TYPED_TEST_SUITE_P(Posix, ByteReadContract, PosixBytes);

}  // namespace
}  // namespace korvale::contract
