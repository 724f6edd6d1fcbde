// The contract of the built-in commands, held over folders in memory (what
// the tests of the runs use), plain and with letter case folded.

#include <memory>
#include <set>
#include <string>
#include <utility>

#include "commands/builtin.h"
#include "contract/builtin_contract.h"
#include "doubles/memory_folders.h"

namespace korvale::contract {
namespace {

template <bool folded>
class MemoryBuiltin {
 public:
  MemoryBuiltin() {
    // Folding is chosen before the first folder is added, so that all names are entered under the
    // same rule.
    if (folded) folders_.fold_case();
    folders_.add_folder(root());
  }
  StoreFiles& files() { return folders_; }
  // One object serves as both the name lookup and the file work, so names are looked up in the
  // same folders that the commands change.
  std::unique_ptr<Interpreter> builtin(Say say) {
    return std::make_unique<BuiltinInterpreter>(folders_, folders_, std::move(say));
  }
  std::string root() const { return "EAW"; }
  void add_folder(const std::string& folder) { folders_.add_folder(folder); }
  void add_file(const std::string& folder, const std::string& name, const std::string& bytes) {
    folders_.add_file(folders_.joined(folder, name), bytes, old_stamp());
  }
  void make_read_only(const std::string& folder, const std::string& name) {
    const std::string path = folders_.joined(folder, name);
    // The file must have been added already, as the optional is read without a test. Adding it
    // again under the same path gives it the new mode.
    const testing::MemoryFile file = *folders_.file(path);
    // Write permission goes for owner, group and others alike: 0644 becomes 0444.
    folders_.add_file(path, file.bytes, file.mtime, file.mode & ~0222);
  }
  std::optional<SeenFile> file(const std::string& folder, const std::string& name) const {
    const std::optional<testing::MemoryFile> file = folders_.file(folders_.joined(folder, name));
    if (!file) return std::nullopt;
    // Only the owner's write bit decides: 0444 & 0200 is 0, so the file counts as read-only, while
    // 0644 & 0200 is not 0.
    return SeenFile{file->bytes, file->mtime, (file->mode & 0200) == 0};
  }
  std::set<std::string> files_in(const std::string& folder) const {
    std::set<std::string> names;
    for (const auto& [name, file] : folders_.files_in(folder)) names.insert(name);
    return names;
  }
  long long old_stamp() const { return 1000; }

 private:
  testing::MemoryFolders folders_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Memory, BuiltinContract, MemoryBuiltin<false>);
INSTANTIATE_TYPED_TEST_SUITE_P(MemoryFolded, BuiltinContract, MemoryBuiltin<true>);

}  // namespace
}  // namespace korvale::contract
