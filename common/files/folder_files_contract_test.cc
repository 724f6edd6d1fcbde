// The contracts of the file work, the byte read, the run log's file work and
// the folder lock, held by the doubles the tests of the store and of the
// runs use (tests/doubles).

#include "contract/folder_files_contract.h"

#include <map>

#include "contract/folder_lock_contract.h"
#include "contract/log_file_contract.h"
#include "doubles/memory_files.h"
#include "doubles/memory_folder_locks.h"
#include "doubles/memory_folders.h"
#include "doubles/memory_log_file.h"

namespace korvale::contract {
namespace {

/// Folded: the folders of a Windows drive, FAT or exFAT, where names that
/// differ only in letter case are one file.
template <bool folded>
class MemoryFolderWork {
 public:
  static constexpr bool holds_twins = !folded;
  static constexpr bool system_search = false;

  // Folding is switched on before the root goes in, so no name is ever added under the other rule.
  MemoryFolderWork() {
    if (folded) folders_.fold_case();
    folders_.add_folder(root());
  }
  // The lookup and the store's file work are one and the same object, so what a test writes
  // through one is there for the other without telling any cache.
  NameLookup& lookup() { return folders_; }
  StoreFiles& files() { return folders_; }
  std::string root() const { return "EAW"; }
  void add_folder(const std::string& folder) { folders_.add_folder(folder); }
  void add_file(const std::string& folder, const std::string& name, const std::string& bytes) {
    folders_.add_file(folders_.joined(folder, name), bytes, old_stamp());
  }
  // The file must have been added before, since the result is dereferenced unchecked. It is copied
  // whole, then added again under the same path with the write bits of owner, group and others
  // cleared: a mode of 0644 becomes 0444, bytes and time unchanged.
  void make_read_only(const std::string& folder, const std::string& name) {
    const std::string path = folders_.joined(folder, name);
    const testing::MemoryFile file = *folders_.file(path);
    folders_.add_file(path, file.bytes, file.mtime, file.mode & ~0222);
  }
  // Read-only is judged by the owner's write bit alone: 0444 & 0200 is 0 and counts as read-only,
  // 0644 & 0200 is not.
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

 protected:
  // Protected so that the log and lock backends below build their doubles on these folders; as a
  // base's member it is constructed before those doubles and destroyed after them.
  testing::MemoryFolders folders_;
};

class MemoryLog : public MemoryFolderWork<false> {
 public:
  LogFile& log() { return log_; }

 private:
  testing::MemoryLogFile log_{folders_};
};

class MemoryLocks : public MemoryFolderWork<false> {
 public:
  FolderLocks& locks() { return locks_; }
  // No second thread or process takes part: the folder is only marked as held, and letting go
  // clears the marks of all folders at once.
  void hold_elsewhere(const std::string& folder) { locks_.held_elsewhere.insert(folder); }
  void let_go_elsewhere() { locks_.held_elsewhere.clear(); }

 private:
  testing::MemoryFolderLocks locks_{folders_};
};

class MemoryBytes {
 public:
  MemoryBytes() { files_.add_folder(folder()); }
  ByteReader& reader() { return files_; }
  // Ends in a separator, because the members below make paths by plain concatenation.
  std::string folder() const { return "C:\\EAW\\"; }
  void write(const std::string& name, const std::string& bytes) {
    // The old file goes first, so that a shorter text cannot be left with the tail of a longer
    // one.
    files_.remove(folder() + name);
    files_.write_at(folder() + name, 0, bytes);
  }
  void add_folder(const std::string& name) { files_.add_folder(folder() + name + "\\"); }
  void remove(const std::string& name) { files_.remove(folder() + name); }
  void line_runs() {}

 private:
  testing::MemoryFiles files_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Memory, FolderWorkContract, MemoryFolderWork<false>);
// The same suite is instantiated twice, so the prefix must differ to keep the test names apart.
INSTANTIATE_TYPED_TEST_SUITE_P(MemoryFolded, FolderWorkContract, MemoryFolderWork<true>);
INSTANTIATE_TYPED_TEST_SUITE_P(Memory, ByteReadContract, MemoryBytes);
INSTANTIATE_TYPED_TEST_SUITE_P(Memory, LogFileContract, MemoryLog);
INSTANTIATE_TYPED_TEST_SUITE_P(Memory, FolderLockContract, MemoryLocks);

}  // namespace
}  // namespace korvale::contract
