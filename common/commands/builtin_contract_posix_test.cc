// The contract of the built-in commands, held on real folders by the POSIX
// file work.

#include <memory>
#include <utility>

#include "commands/interpreter_posix.h"
#include "contract/builtin_contract.h"
#include "files/system_files_posix.h"
#include "names/name_cache_posix.h"

namespace korvale::contract {
namespace {

class PosixBuiltin : public ScratchLayout {
 public:
  StoreFiles& files() { return *files_; }
  std::unique_ptr<Interpreter> builtin(Say say) {
    // Each line reads the folders afresh, as the tests change them between lines.
    names_ = std::make_unique<FolderNameCache>();
    return make_posix_builtin(*names_, std::move(say));
  }

 private:
  FolderNameCache store_names_;
  std::unique_ptr<StoreFiles> files_ = make_posix_store_files(store_names_);
  std::unique_ptr<FolderNameCache> names_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Posix, BuiltinContract, PosixBuiltin);

}  // namespace
}  // namespace korvale::contract
