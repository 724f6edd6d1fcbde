// The contract of the file work and the byte read, held by the doubles the
// tests of the store and of the runs use (tests/support).

#include "folder_files_contract.h"

#include <map>

#include "memory_files.h"
#include "memory_folders.h"

namespace korvale::contract {
namespace {

/// Folded: the folders of a Windows drive, FAT or exFAT, where names that
/// differ only in letter case are one file.
template <bool folded>
class MemoryFolderWork {
 public:
  static constexpr bool holds_twins = !folded;
  static constexpr bool system_search = false;

  MemoryFolderWork() {
    if (folded) folders_.fold_case();
    folders_.add_folder(root());
  }
  NameLookup& lookup() { return folders_; }
  StoreFiles& files() { return folders_; }
  std::string root() const { return "EAW"; }
  void add_folder(const std::string& folder) { folders_.add_folder(folder); }
  void add_file(const std::string& folder, const std::string& name, const std::string& bytes) {
    folders_.add_file(folders_.joined(folder, name), bytes, old_stamp());
  }
  void make_read_only(const std::string& folder, const std::string& name) {
    const std::string path = folders_.joined(folder, name);
    const testing::MemoryFile file = *folders_.file(path);
    folders_.add_file(path, file.bytes, file.mtime, file.mode & ~0222);
  }
  std::optional<SeenFile> file(const std::string& folder, const std::string& name) const {
    const std::optional<testing::MemoryFile> file = folders_.file(folders_.joined(folder, name));
    if (!file) return std::nullopt;
    return SeenFile{file->bytes, file->mtime, (file->mode & 0200) == 0};
  }
  std::set<std::string> files_in(const std::string& folder) const {
    std::set<std::string> names;
    for (const auto& [name, file] : folders_.files_in(folder)) names.insert(name);
    return names;
  }
  bool has_folder(const std::string& folder) const { return folders_.has_folder(folder); }
  long long old_stamp() const { return 1000; }

 private:
  testing::MemoryFolders folders_;
};

class MemoryBytes {
 public:
  MemoryBytes() { files_.add_folder(folder()); }
  ByteReader& reader() { return files_; }
  std::string folder() const { return "C:\\EAW\\"; }
  void write(const std::string& name, const std::string& bytes) {
    files_.remove(folder() + name);
    files_.write_at(folder() + name, 0, bytes);
  }
  void add_folder(const std::string& name) { files_.add_folder(folder() + name + "\\"); }
  void remove(const std::string& name) { files_.remove(folder() + name); }

 private:
  testing::MemoryFiles files_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Memory, FolderWorkContract, MemoryFolderWork<false>);
INSTANTIATE_TYPED_TEST_SUITE_P(MemoryFolded, FolderWorkContract, MemoryFolderWork<true>);
INSTANTIATE_TYPED_TEST_SUITE_P(Memory, ByteReadContract, MemoryBytes);

}  // namespace
}  // namespace korvale::contract
