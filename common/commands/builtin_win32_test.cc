// The contract of the built-in commands, held on real folders by the Win32
// file work and the lookup of long names (under Wine when built with
// MinGW-w64); and what a copy carries over of the file it replaces.

#include <memory>
#include <utility>

#include "base/utf8_win32.h"
#include "commands/interpreter_win32.h"
#include "contract/builtin_contract.h"
#include "files/system_files_win32.h"

namespace korvale::contract {
namespace {

class Win32Builtin : public ScratchLayout {
 public:
  StoreFiles& files() { return *files_; }
  std::unique_ptr<Interpreter> builtin(Say say) { return make_win32_builtin(*lookup_, std::move(say)); }

 private:
  std::unique_ptr<NameLookup> lookup_ = make_win32_name_lookup(NameMatching::long_names);
  std::unique_ptr<StoreFiles> files_ = make_win32_store_files();
};

INSTANTIATE_TYPED_TEST_SUITE_P(Win32, BuiltinContract, Win32Builtin);

DWORD attributes(const std::string& path) { return GetFileAttributesW(wide_from_utf8(path).c_str()); }

// Hidden and system files are matched, copied over and erased as any other;
// a copy over one keeps its attributes, as it keeps the read-only one.
TEST(Win32Builtin, HiddenAndSystemFilesAreTakenAndKeepTheirAttributes) {
  Win32Builtin backend;
  const std::string sim = backend.files().joined(backend.root(), "SIM");
  backend.add_folder(sim);
  backend.add_file(backend.root(), "Main2.pic", "new picture");
  backend.add_file(sim, "Main2.pic", "old picture");
  backend.add_file(sim, "PHidden.TPC", "hidden skin");
  const std::string picture = backend.files().joined(sim, "Main2.pic");
  ASSERT_TRUE(SetFileAttributesW(wide_from_utf8(picture).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  ASSERT_TRUE(SetFileAttributesW(wide_from_utf8(backend.files().joined(sim, "PHidden.TPC")).c_str(),
                                 FILE_ATTRIBUTE_HIDDEN));
  std::vector<std::string> said;
  const auto say = [&said](std::string_view message) { said.emplace_back(message); };
  EXPECT_EQ(backend.builtin(say)->execute(copy_command(backend.root() + "\\Main2.pic", sim)), 0);
  EXPECT_EQ(backend.builtin(say)->execute(erase_command(sim + "\\P*.TPC")), 0);
  EXPECT_TRUE(said.empty()) << said.front();
  EXPECT_EQ(backend.files_in(sim), std::set<std::string>{"Main2.pic"});
  EXPECT_EQ(backend.file(sim, "Main2.pic")->bytes, "new picture");
  EXPECT_EQ(attributes(picture) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
            static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
}

}  // namespace
}  // namespace korvale::contract
