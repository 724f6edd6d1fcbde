// The contract of the file work and the byte read, held by the Win32
// backends on real folders (under Wine when built with MinGW-w64).

#include <memory>

#include "folder_files_contract.h"
#include "system_files_win32.h"

namespace korvale::contract {
namespace {

class Win32FolderWork : public ScratchLayout {
 public:
  /// A Windows folder holds one file for all spellings of a name.
  static constexpr bool holds_twins = false;
  /// Patterns are the system's search.
  static constexpr bool system_search = true;

  NameLookup& lookup() { return *lookup_; }
  StoreFiles& files() { return *files_; }

 private:
  std::unique_ptr<NameLookup> lookup_ = make_win32_name_lookup();
  std::unique_ptr<StoreFiles> files_ = make_win32_store_files();
};

class Win32Bytes : public ScratchBytes {
 public:
  ByteReader& reader() { return *reader_; }

 private:
  std::unique_ptr<ByteReader> reader_ = make_win32_byte_reader();
};

INSTANTIATE_TYPED_TEST_SUITE_P(Win32, FolderWorkContract, Win32FolderWork);
INSTANTIATE_TYPED_TEST_SUITE_P(Win32, ByteReadContract, Win32Bytes);

}  // namespace
}  // namespace korvale::contract
