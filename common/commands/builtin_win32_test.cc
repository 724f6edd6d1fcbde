// The contract of the built-in commands, held on real folders by the Win32
// file work and the lookup of long names (under Wine when built with
// MinGW-w64); and what a copy carries over of the file it replaces.

#include <memory>
#include <utility>

#include "base/utf8_win32.h"
#include "commands/interpreter_win32.h"
#include "contract/builtin_contract.h"
#include "files/system_files_win32.h"
#include "names/folder_names_win32.h"

namespace korvale::contract {
namespace {

/// With the names of the folders kept for the run, as the programs
/// compose it, or found by the system each time.
template <bool keeps_names>
class Win32Builtins : public ScratchLayout {
 public:
  StoreFiles& files() { return *files_; }
  std::unique_ptr<Interpreter> builtin(Say say) { return make_win32_builtin(*lookup_, std::move(say), kept()); }

 private:
  Win32FolderNames* kept() { return keeps_names ? &names_ : nullptr; }
  Win32FolderNames names_;
  std::unique_ptr<NameLookup> lookup_ = make_win32_name_lookup(NameMatching::long_names, kept());
  std::unique_ptr<StoreFiles> files_ = make_win32_store_files(nullptr, kept());
};
using Win32Builtin = Win32Builtins<true>;

INSTANTIATE_TYPED_TEST_SUITE_P(Win32, BuiltinContract, Win32Builtin);
INSTANTIATE_TYPED_TEST_SUITE_P(Win32AskingTheSystem, BuiltinContract, Win32Builtins<false>);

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

// The names of a folder are listed once a run: what a line writes or erases
// is seen by the lines after it.
TEST(Win32Builtin, TheLinesAfterALineSeeWhatItWroteAndErased) {
  Win32Builtin backend;
  const std::string sim = backend.files().joined(backend.root(), "SIM");
  const std::string other = backend.files().joined(backend.root(), "OTHER");
  backend.add_folder(sim);
  backend.add_folder(other);
  backend.add_file(sim, "POld.TPC", "old skin");
  backend.add_file(backend.root(), "PNew.TPC", "new skin");
  std::vector<std::string> said;
  const auto say = [&said](std::string_view message) { said.emplace_back(message); };
  const std::unique_ptr<Interpreter> builtin = backend.builtin(say);
  EXPECT_EQ(builtin->execute(erase_command(sim + "\\P*.TPC")), 0);
  EXPECT_EQ(builtin->execute(copy_command(backend.root() + "\\PNew.TPC", sim)), 0);
  EXPECT_EQ(builtin->execute(copy_command(sim + "\\*.*", other)), 0);
  EXPECT_TRUE(said.empty()) << said.front();
  EXPECT_EQ(backend.files_in(other), std::set<std::string>{"PNew.TPC"});
  EXPECT_EQ(builtin->execute(erase_command(sim + "\\P*.TPC")), 0);
  EXPECT_EQ(backend.files_in(sim), std::set<std::string>{});
}

}  // namespace
}  // namespace korvale::contract
