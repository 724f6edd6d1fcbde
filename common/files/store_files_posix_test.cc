#include <fcntl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/temporary_name.h"
#include "files/store_files.h"
#include "files/system_files_posix.h"
#include "os/posix_calls.h"
#include "support/file_size_limit.h"
#include "support/scratch_folder.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::read_file;
using testing::ScratchFolder;
using testing::write_file;
using Names = std::vector<std::string>;

struct stat status_of(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status;
}

void set_mtime(const fs::path& path, long seconds, long nanoseconds) {
  const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

Names entries(const fs::path& folder) {
  Names names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class PosixStoreTest : public ::testing::Test {
 protected:
  fs::path root() const { return scratch_.path(); }

  ScratchFolder scratch_;
  FolderNameCache cache_;

 protected:
  std::unique_ptr<NameLookup> names = make_posix_name_lookup(cache_);
  std::unique_ptr<StoreFiles> files = make_posix_store_files(cache_);
};

TEST_F(PosixStoreTest, AKeptFileHasTheBytesTimeAndModeOfTheOriginal) {
  const fs::path eaw = root() / "EAW";
  const fs::path store = eaw / "store";
  write_file(eaw / "Readonly.flt", "bytes \0\x1a\xff of a model"s);
  set_mtime(eaw / "Readonly.flt", 1234567890, 123456789);
  fs::permissions(eaw / "Readonly.flt", fs::perms::owner_read | fs::perms::group_read);
  ASSERT_TRUE(files->make_folder(store).ok());
  // What a killed keep left, read-only, is replaced.
  write_file(store / "Readonly.flt", "half");
  fs::permissions(store / "Readonly.flt", fs::perms::owner_read);

  ASSERT_TRUE(files->copy_into(eaw, "Readonly.flt", store).ok());
  EXPECT_EQ(read_file(store / "Readonly.flt"), read_file(eaw / "Readonly.flt"));
  const struct stat kept = status_of(store / "Readonly.flt");
  EXPECT_EQ(kept.st_mode & 07777, 0440u);
  EXPECT_EQ(kept.st_mtim.tv_sec, 1234567890);
  EXPECT_EQ(kept.st_mtim.tv_nsec, 123456789);

  EXPECT_EQ(files->copy_into(eaw, "Missing.flt", store).reason(), "No such file or directory");
  EXPECT_EQ(entries(store), Names{"Readonly.flt"});
}

/// The folders in which files were created while it lives.
class CreatedFolders {
 public:
  CreatedFolders() {
    folders_ = &folders;
    posix_calls.open = [](const char* path, int flags, mode_t mode) {
      if ((flags & O_CREAT) != 0) folders_->insert(fs::path(path).parent_path().string());
      return system_calls.open(path, flags, mode);
    };
  }
  ~CreatedFolders() {
    posix_calls = system_calls;
    folders_ = nullptr;
  }
  CreatedFolders(const CreatedFolders&) = delete;
  CreatedFolders& operator=(const CreatedFolders&) = delete;

  std::set<std::string> folders;

 private:
  static inline std::set<std::string>* folders_ = nullptr;
};

/// A umask while it lives.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(umask(mask)) {}
  ~Umask() { umask(old_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t old_;
};

// The mode a file had comes back whatever the umask, and each copy is made
// in its destination's own folder (beside the file it replaces) and nowhere
// else.
TEST_F(PosixStoreTest, AKeepAndAPutBackCarryTheModeAndWorkInTheDestinationFolder) {
  const Umask mask(022);
  const fs::path eaw = root() / "EAW";
  const fs::path kept = eaw / "store" / "files";
  fs::create_directories(kept);
  const mode_t modes[] = {0666, 0644, 0600, 0755, 0444, 0777};
  for (const mode_t mode : modes) {
    const std::string name = "Mode" + std::to_string(mode) + ".dat";
    write_file(eaw / name, "the simulator's own " + name);
    ASSERT_EQ(chmod((eaw / name).c_str(), mode), 0);
    {
      const CreatedFolders created;
      ASSERT_TRUE(files->copy_into(eaw, name, kept).ok()) << name;
      EXPECT_EQ(created.folders, std::set<std::string>{kept.string()}) << name;
    }
    EXPECT_EQ(status_of(kept / name).st_mode & 07777, mode) << name;
    // Writable first: a user without privileges cannot write a 0444 file.
    ASSERT_EQ(chmod((eaw / name).c_str(), 0600), 0);
    write_file(eaw / name, "the add-on's " + name);
    {
      // A kept file with a second name is put back as a copy, made beside
      // the file it replaces.
      fs::create_hard_link(kept / name, root() / ("other name of " + name));
      const CreatedFolders created;
      ASSERT_TRUE(files->put_back(kept, name, eaw).ok()) << name;
      EXPECT_EQ(created.folders, std::set<std::string>{eaw.string()}) << name;
    }
    EXPECT_EQ(status_of(eaw / name).st_mode & 07777, mode) << name;
    EXPECT_EQ(read_file(eaw / name), "the simulator's own " + name);
  }
}

class PosixPutBackTest : public PosixStoreTest, public ::testing::WithParamInterface<bool> {};

// The kept file is renamed into place: it leaves the store, and the file put
// back has one name. A kept file with another name is copied instead, so no
// write through that name reaches the file put back; it stays in the store.
TEST_P(PosixPutBackTest, ReplacesWhateverStandsThere) {
  const bool shared = GetParam();
  const fs::path eaw = root() / "EAW";
  const fs::path store = root() / "store";
  const fs::path kept = store / "files";
  fs::create_directories(eaw);
  fs::create_directories(root() / "others");
  for (const char* name : {"Readonly.flt", "Linked.dat", "Hard.dat", "Plain.dat", "Folder.dat"}) {
    write_file(kept / name, std::string("kept ") + name);
    set_mtime(kept / name, 1000000000, 5);
    if (shared) fs::create_hard_link(kept / name, root() / "others" / name);
  }
  fs::permissions(kept / "Readonly.flt", fs::perms::owner_read);
  fs::permissions(kept / "Plain.dat", fs::perms::all);
  write_file(eaw / "Readonly.flt", "add-on's");
  fs::permissions(eaw / "Readonly.flt", fs::perms::owner_read);
  write_file(root() / "outside.dat", "outside");
  fs::create_symlink(root() / "outside.dat", eaw / "Linked.dat");
  write_file(root() / "addon.dat", "add-on's own");
  fs::create_hard_link(root() / "addon.dat", eaw / "Hard.dat");
  fs::create_directories(eaw / "Folder.dat");

  for (const char* name : {"Readonly.flt", "Linked.dat", "Hard.dat", "Plain.dat"}) {
    const ino_t kept_file = status_of(kept / name).st_ino;
    ASSERT_TRUE(files->put_back(kept, name, eaw).ok()) << name;
    EXPECT_EQ(read_file(eaw / name), std::string("kept ") + name);
    const struct stat back = status_of(eaw / name);
    EXPECT_TRUE(S_ISREG(back.st_mode)) << name;
    EXPECT_EQ(back.st_mtim.tv_sec, 1000000000) << name;
    EXPECT_EQ(back.st_mtim.tv_nsec, 5) << name;
    EXPECT_EQ(back.st_nlink, 1u) << name;
    EXPECT_EQ(back.st_ino == kept_file, !shared) << name;
    EXPECT_EQ(fs::exists(kept / name), shared) << name;
  }
  EXPECT_EQ(status_of(eaw / "Readonly.flt").st_mode & 07777, 0400u);
  // The mode is the kept file's, whatever the umask.
  EXPECT_EQ(status_of(eaw / "Plain.dat").st_mode & 07777, 0777u);
  EXPECT_EQ(read_file(root() / "outside.dat"), "outside");
  EXPECT_EQ(read_file(root() / "addon.dat"), "add-on's own");
  if (shared) {
    // A write into the file put back reaches no other name.
    fs::permissions(eaw / "Plain.dat", fs::perms::owner_all);
    std::ofstream(eaw / "Plain.dat", std::ios::in | std::ios::out) << "X";
    EXPECT_EQ(read_file(root() / "others" / "Plain.dat"), "kept Plain.dat");
  }

  EXPECT_FALSE(files->put_back(kept, "Folder.dat", eaw).ok());
  EXPECT_EQ(files->put_back(kept, "Missing.dat", eaw).reason(), "No such file or directory");
  EXPECT_EQ(entries(eaw), (Names{"Folder.dat", "Hard.dat", "Linked.dat", "Plain.dat", "Readonly.flt"}))
      << "a temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(KeptFiles, PosixPutBackTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "WithAnotherName" : "OfOneName";
                         });

// A rename needs no room; only a kept file with another name is copied.
TEST_F(PosixStoreTest, APutBackNeedsNoRoomUnlessTheKeptFileHasAnotherName) {
  const fs::path eaw = root() / "EAW";
  const fs::path store = root() / "store";
  write_file(eaw / "Big.dat", std::string(300000, 'b'));
  write_file(store / "Big.dat", std::string(300000, 'k'));
  fs::create_hard_link(store / "Big.dat", root() / "Second.dat");
  std::string copied;
  std::string renamed;
  {
    const testing::FileSizeLimit limit(100000);
    copied = files->put_back(store, "Big.dat", eaw).reason();
    EXPECT_EQ(read_file(eaw / "Big.dat"), std::string(300000, 'b'));
    fs::remove(root() / "Second.dat");
    renamed = files->put_back(store, "Big.dat", eaw).reason();
  }
  EXPECT_EQ(copied, "File too large");
  EXPECT_EQ(renamed, "");
  EXPECT_EQ(read_file(eaw / "Big.dat"), std::string(300000, 'k'));
  EXPECT_TRUE(entries(store).empty());
}

TEST_F(PosixStoreTest, ACopyOverTheSizeLimitFailsAndLeavesNothing) {
  const fs::path eaw = root() / "EAW";
  const fs::path store = root() / "store";
  write_file(eaw / "Big.dat", std::string(300000, 'b'));
  write_file(eaw / "Small.dat", "small");
  fs::create_directories(store / "sub");
  std::string kept;
  {
    const testing::FileSizeLimit limit(100000);
    kept = files->copy_into(eaw, "Big.dat", store / "sub").reason();
  }
  EXPECT_EQ(kept, "File too large");
  EXPECT_EQ(entries(store / "sub"), Names{});
  EXPECT_EQ(entries(eaw), (Names{"Big.dat", "Small.dat"}));
  EXPECT_EQ(read_file(eaw / "Big.dat"), std::string(300000, 'b'));
}

TEST_F(PosixStoreTest, TheKindOfANameIsTheNameItselfNotWhatALinkNames) {
  const fs::path eaw = root() / "EAW";
  write_file(eaw / "Plain.dat", "plain");
  fs::create_directories(eaw / "Folder");
  fs::create_symlink(eaw / "Plain.dat", eaw / "ToFile");
  fs::create_directory_symlink(eaw / "Folder", eaw / "ToFolder");
  const struct {
    const char* name;
    EntryKind kind;
  } cases[] = {{"Plain.dat", EntryKind::file},
               {"Folder", EntryKind::folder},
               {"ToFile", EntryKind::other},
               {"ToFolder", EntryKind::other},
               {"Missing", EntryKind::missing}};
  for (const auto& c : cases) EXPECT_EQ(files->entry_kind(eaw, c.name), c.kind) << c.name;
}

TEST_F(PosixStoreTest, TheListIsWrittenAsANewFileAndRenamedOverTheOld) {
  const fs::path store = root() / "store";
  ASSERT_TRUE(files->make_folder(store).ok());
  ASSERT_TRUE(files->make_folder(store).ok());
  EXPECT_FALSE(files->read_text(store, "manifest.txt").exists);
  // Read now, the folder's names are kept for the run from here on.
  EXPECT_EQ(names->matching(store, "*.*"), Names{});
  EXPECT_EQ(names->matching(root(), "*.txt"), Names{});
  ASSERT_TRUE(files->write_text(store, "manifest.txt", "old list\n").ok());
  ASSERT_TRUE(files->write_text(store, "manifest.new", "new list\n").ok());
  EXPECT_EQ(names->matching(store, "*.*"), (Names{"manifest.new", "manifest.txt"}));
  ASSERT_TRUE(files->flush(store).ok());
  const ino_t written = status_of(store / "manifest.new").st_ino;
  const Replaced replaced = files->replace(store, "manifest.new", "manifest.txt");
  ASSERT_TRUE(replaced.status.ok());
  EXPECT_TRUE(replaced.renamed);
  const TextFile list = files->read_text(store, "manifest.txt");
  EXPECT_TRUE(list.exists);
  EXPECT_EQ(list.text, "new list\n");
  EXPECT_EQ(status_of(store / "manifest.txt").st_ino, written);
  EXPECT_EQ(entries(store), Names{"manifest.txt"});
  const Replaced missing = files->replace(store, "manifest.new", "manifest.txt");
  EXPECT_FALSE(missing.status.ok());
  EXPECT_FALSE(missing.renamed);
  // The names the run keeps follow what the store's file work did.
  EXPECT_EQ(names->matching(store, "*.*"), Names{"manifest.txt"});
  ASSERT_TRUE(files->copy_into(store, "manifest.txt", root()).ok());
  EXPECT_EQ(names->matching(root(), "*.txt"), Names{"manifest.txt"});
  ASSERT_TRUE(files->erase(store, "manifest.txt").ok());
  EXPECT_EQ(names->matching(store, "*.*"), Names{});
}

// A signal that ends the run, sent the moment the probe's file is made,
// whether a clean-up step catches it or it ends the process at once: the file
// is gone before the process ends.
TEST_F(PosixStoreTest, ASignalDuringAProbeLeavesNothing) {
  const fs::path eaw = root() / "EAW";
  fs::create_directories(eaw);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(signal_number);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      signal(signal_number, SIG_DFL);
      static int raised;
      raised = signal_number;
      posix_calls.open = [](const char* path, int flags, mode_t mode) {
        const int descriptor = system_calls.open(path, flags, mode);
        if ((flags & O_CREAT) != 0) raise(raised);
        return descriptor;
      };
      files->probe(eaw.string(), temporary_name(0, 0)).ignore_failure();
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << "status " << status;
    EXPECT_EQ(entries(eaw), Names{});
  }
}

TEST_F(PosixStoreTest, FoldersAndErasesSayWhatFailed) {
  const fs::path store = root() / "store";
  write_file(root() / "file", "a file");
  EXPECT_EQ(files->make_folder(root() / "file").reason(), "Not a directory");
  EXPECT_EQ(files->make_folder(root() / "none" / "store").reason(), "No such file or directory");
  write_file(store / "kept.dat", "kept");
  EXPECT_EQ(files->remove_folder(store).reason(), "Directory not empty");
  EXPECT_TRUE(files->erase(store, "kept.dat").ok());
  EXPECT_TRUE(files->erase(store, "kept.dat").ok());
  EXPECT_TRUE(files->remove_folder(store).ok());
  EXPECT_TRUE(files->remove_folder(store).ok());
  EXPECT_FALSE(fs::exists(store));
}

TEST_F(PosixStoreTest, AListThatCannotBeReadSaysWhy) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads a file without read permission, so no read can fail here";
  write_file(root() / "manifest.txt", "kept A.dat\n");
  fs::permissions(root() / "manifest.txt", fs::perms::none);
  const TextFile list = files->read_text(root(), "manifest.txt");
  EXPECT_TRUE(list.exists);
  EXPECT_EQ(list.status.reason(), "Permission denied");
}

// The looks at a file counted: what the store asks of a name (its identity,
// stamp, kind) is looked at once while the run tells no change of that name,
// and looked at anew after a change told of it in any letter case, or after
// a folder is forgotten.
int looks = 0;
int counted_lstat(const char* path, struct stat* status) {
  ++looks;
  return system_calls.lstat(path, status);
}
int counted_stat(const char* path, struct stat* status) {
  ++looks;
  return system_calls.stat(path, status);
}

TEST_F(PosixStoreTest, AFileIsLookedAtOncePerNameUntilTheRunChangesIt) {
  write_file(root() / "EAW" / "Skin.tpc", "old");
  write_file(root() / "KOR" / "Skin.tpc", "new bytes");
  const std::string eaw = (root() / "EAW").string(), kor = (root() / "KOR").string();
  posix_calls.lstat = counted_lstat;
  posix_calls.stat = counted_stat;
  looks = 0;
  const std::optional<FileIdentity> first = files->identity(eaw, "Skin.tpc");
  EXPECT_EQ(files->identity(eaw, "Skin.tpc"), first);
  EXPECT_EQ(files->entry_kind(eaw, "Skin.tpc"), EntryKind::file);
  EXPECT_EQ(files->stamp(eaw, "Skin.tpc")->size, 3);
  EXPECT_EQ(looks, 1) << "the same name looked at again";
  ASSERT_TRUE(files->identity(kor, "Skin.tpc", Links::followed));
  ASSERT_TRUE(files->identity(kor, "Skin.tpc", Links::followed));
  EXPECT_EQ(looks, 2) << "a look through links is another look, once too";

  // A copy the run makes over the name: the next look sees the new file.
  ASSERT_TRUE(files->copy_into(kor, "Skin.tpc", eaw).ok());
  const int before = looks;
  EXPECT_EQ(files->stamp(eaw, "Skin.tpc")->size, 9);
  EXPECT_NE(files->identity(eaw, "Skin.tpc"), first);
  EXPECT_EQ(looks, before + 1);
  // A change told under another letter case, and a folder forgotten.
  cache_.added(eaw, "SKIN.TPC");
  files->identity(eaw, "Skin.tpc");
  cache_.forget(kor);
  files->identity(eaw, "Skin.tpc");
  EXPECT_EQ(looks, before + 3);
  posix_calls = system_calls;
}

}  // namespace
}  // namespace korvale
