// The contracts of the file work, the byte read, the run log's file work and
// the folder lock, held by the Win32 backends on real folders (under Wine
// when built with MinGW-w64).

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/utf8_win32.h"
#include "commands/interpreter_win32.h"
#include "contract/folder_files_contract.h"
#include "contract/folder_lock_contract.h"
#include "contract/log_file_contract.h"
#include "files/system_files_win32.h"
#include "names/folder_names_win32.h"

namespace korvale::contract {
namespace {

/// The lookup of the built-in commands (long names), or of cmd.exe's (the
/// system's search).
template <NameMatching matching, bool keeps_names = matching == NameMatching::long_names>
class Win32FolderWork : public ScratchLayout {
 public:
  /// A Windows folder holds one file for all spellings of a name.
  static constexpr bool holds_twins = false;
  static constexpr bool system_search = matching == NameMatching::system_search;

  NameLookup& lookup() { return *lookup_; }
  StoreFiles& files() { return *files_; }
  /// A command line runs, as the programs count them.
  void line_runs() { ++lines_run_; }

 private:
  /// The names of the folders kept for the run, as the programs compose the
  /// lookup of long names, or found by the system each time.
  Win32FolderNames* kept() { return keeps_names ? &names_ : nullptr; }
  unsigned long lines_run_ = 0;
  Win32FolderNames names_;
  std::unique_ptr<NameLookup> lookup_ = make_win32_name_lookup(matching, kept());
  std::unique_ptr<StoreFiles> files_ = make_win32_store_files(&lines_run_, kept());
};

class Win32Bytes : public ScratchBytes {
 public:
  ByteReader& reader() { return *reader_; }
  void line_runs() { ++lines_run_; }

 private:
  unsigned long lines_run_ = 0;
  std::unique_ptr<ByteReader> reader_ = make_win32_byte_reader(&lines_run_);
};

class Win32Log : public ScratchLayout {
 public:
  LogFile& log() { return *log_; }

 private:
  std::unique_ptr<LogFile> log_ = make_system_log_file();
};

/// A thread that holds a named mutex takes it again: the other program is a
/// thread of its own, which takes the lock and lets go when told (a mutex is
/// let go by the thread that holds it).
class Win32Locks : public ScratchLayout {
 public:
  FolderLocks& locks() { return *locks_; }
  void hold_elsewhere(const std::string& folder) {
    elsewhere_.reset();
    elsewhere_ = std::make_unique<Elsewhere>(folder);
    ASSERT_TRUE(elsewhere_->taken);
  }
  void let_go_elsewhere() { elsewhere_.reset(); }

 private:
  struct Elsewhere {
    explicit Elsewhere(const std::string& folder_text) : folder(folder_text) {
      thread = CreateThread(nullptr, 0, &Elsewhere::hold, this, 0, nullptr);
      if (thread != nullptr) WaitForSingleObject(ready.get(), INFINITE);
    }
    ~Elsewhere() {
      if (thread == nullptr) return;
      SetEvent(done.get());
      WaitForSingleObject(thread, INFINITE);
      CloseHandle(thread);
    }
    Elsewhere(const Elsewhere&) = delete;
    Elsewhere& operator=(const Elsewhere&) = delete;

    static DWORD WINAPI hold(void* self) {
      Elsewhere& elsewhere = *static_cast<Elsewhere*>(self);
      {
        const std::unique_ptr<FolderLocks> locks = make_folder_locks();
        try {
          elsewhere.taken = locks->lock(elsewhere.folder);
        } catch (const FatalError&) {
          elsewhere.taken = false;
        }
        SetEvent(elsewhere.ready.get());
        WaitForSingleObject(elsewhere.done.get(), INFINITE);
      }
      return 0;
    }

    std::string folder;
    bool taken = false;
    OwnedHandle ready{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    OwnedHandle done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    HANDLE thread = nullptr;
  };

  std::unique_ptr<FolderLocks> locks_ = make_folder_locks();
  std::unique_ptr<Elsewhere> elsewhere_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Win32, FolderWorkContract, Win32FolderWork<NameMatching::long_names>);
INSTANTIATE_TYPED_TEST_SUITE_P(Win32SystemSearch, FolderWorkContract, Win32FolderWork<NameMatching::system_search>);
using Win32AskingEachTime = Win32FolderWork<NameMatching::long_names, false>;
INSTANTIATE_TYPED_TEST_SUITE_P(Win32AskingTheSystem, FolderWorkContract, Win32AskingEachTime);
INSTANTIATE_TYPED_TEST_SUITE_P(Win32, LogFileContract, Win32Log);
INSTANTIATE_TYPED_TEST_SUITE_P(Win32, FolderLockContract, Win32Locks);
INSTANTIATE_TYPED_TEST_SUITE_P(Win32, ByteReadContract, Win32Bytes);

// A file's identity is looked at once: what the keep asks again is answered
// from that look until a change of that name is told, by the built-in's
// lines or the store's file work, in the programs' own runs; with cmd.exe
// carrying out the lines (no names kept), until a line runs.
TEST(Win32StoreFiles, AnIdentityHoldsUntilTheRunChangesThatName) {
  ScratchLayout layout;
  const std::string folder = layout.root();
  const auto size_of = [&](StoreFiles& files) {
    const std::optional<FileIdentity> found = files.identity(folder, "Frntline.dat", Links::not_followed);
    return found ? found->size : -1;
  };
  layout.add_file(folder, "Frntline.dat", "first");
  layout.add_file(folder, "Frntli03.dat", "the add-on's front line");
  {
    Win32FolderNames names;
    unsigned long lines_run = 0;
    const std::unique_ptr<StoreFiles> files = make_win32_store_files(&lines_run, &names);
    const std::unique_ptr<FileWork> work = make_win32_file_work(&names);
    EXPECT_EQ(size_of(*files), 5);
    layout.add_file(folder, "Frntline.dat", "the second");
    ++lines_run;
    EXPECT_EQ(size_of(*files), 5) << "a line that told nothing of it";
    ASSERT_TRUE(work->replace_whole(folder, "Frntli03.dat", folder, "FRNTLINE.DAT").ok());
    EXPECT_EQ(size_of(*files), 23) << "the built-in wrote it, spelt otherwise";
    layout.add_file(folder, "Frntline.dat", "third");
    ASSERT_TRUE(files->write_text(folder, "manifest.new", "a list\n").ok());
    EXPECT_EQ(size_of(*files), 5) << "after the file work wrote";
    ASSERT_TRUE(files->erase(folder, "Frntline.dat").ok());
    EXPECT_EQ(size_of(*files), -1) << "after the file work erased it";
  }
  {
    unsigned long lines_run = 0;
    const std::unique_ptr<StoreFiles> files = make_win32_store_files(&lines_run);
    layout.add_file(folder, "Frntline.dat", "first");
    EXPECT_EQ(size_of(*files), 5);
    layout.add_file(folder, "Frntline.dat", "the second");
    EXPECT_EQ(size_of(*files), 5) << "looked at again";
    ++lines_run;
    EXPECT_EQ(size_of(*files), 10) << "after a line";
  }
}

// The identity is put together from queries of the file's own (its volume
// asked once per folder): it must say what the system's one call says of
// the same file, a second name and a changed size included.
TEST(Win32StoreFiles, AnIdentitySaysWhatTheSystemSaysOfTheFile) {
  Win32FolderWork<NameMatching::long_names> backend;
  StoreFiles& files = backend.files();
  const std::string folder = backend.root();
  backend.add_file(folder, "Frntline.dat", "first");
  backend.add_file(folder, "Dnames.str", "names of the day");
  const std::wstring path = wide_from_utf8(files.joined(folder, "Frntline.dat"));
  ASSERT_TRUE(CreateHardLinkW(wide_from_utf8(files.joined(folder, "Second.dat")).c_str(), path.c_str(), nullptr));
  // A folder below one looked at already takes the same volume.
  const std::string skins = files.joined(folder, "Skins");
  ASSERT_TRUE(CreateDirectoryW(wide_from_utf8(skins).c_str(), nullptr));
  backend.add_file(skins, "P38.TPC", "a skin");
  for (const auto& [in, name] : {std::pair{folder, "Dnames.str"}, {folder, "Frntline.dat"}, {skins, "P38.TPC"}}) {
    backend.line_runs();
    const std::optional<FileIdentity> found = files.identity(in, name, Links::not_followed);
    ASSERT_TRUE(found) << name;
    const OwnedHandle opened(CreateFileW(wide_from_utf8(files.joined(in, name)).c_str(), FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
    BY_HANDLE_FILE_INFORMATION system{};
    ASSERT_TRUE(GetFileInformationByHandle(opened.get(), &system)) << name;
    EXPECT_EQ(found->device, system.dwVolumeSerialNumber) << name;
    EXPECT_EQ(found->file, (static_cast<unsigned long long>(system.nFileIndexHigh) << 32) | system.nFileIndexLow)
        << name;
    EXPECT_EQ(found->size, (static_cast<long long>(system.nFileSizeHigh) << 32) | system.nFileSizeLow) << name;
    EXPECT_EQ(found->links, system.nNumberOfLinks) << name;
    const long long ticks =
        (static_cast<long long>(system.ftLastWriteTime.dwHighDateTime) << 32) | system.ftLastWriteTime.dwLowDateTime;
    EXPECT_EQ(found->mtime, (ticks - 116444736000000000LL) * 100) << name;
  }
  EXPECT_EQ(files.identity(folder, "Frntline.dat", Links::not_followed)->links, 2u);
  EXPECT_NE(files.identity(folder, "Frntline.dat", Links::not_followed)->file,
            files.identity(folder, "Dnames.str", Links::not_followed)->file);
}

// The names of a folder are listed once and kept; what the store's file
// work adds or removes follows in them, and a name looked up alone is asked
// of the system too, so that a file written or erased by another program
// since the listing is seen as it is.
TEST(Win32KeptNames, WhatTheRunChangesFollowsAndANameAloneIsAskedOfTheSystem) {
  Win32FolderWork<NameMatching::long_names> backend;
  NameLookup& names = backend.lookup();
  StoreFiles& files = backend.files();
  const std::string folder = backend.root();
  backend.add_file(folder, "Frntline.dat", "front line");
  using Names = std::vector<std::string>;
  EXPECT_EQ(names.matching(folder, "*.dat"), Names{"Frntline.dat"});

  ASSERT_TRUE(files.write_text(folder, "Tarnames.new", "names").ok());
  ASSERT_TRUE(files.replace(folder, "Tarnames.new", "Tarnames.dat").renamed);
  ASSERT_TRUE(files.erase(folder, "Frntline.dat").ok());
  EXPECT_EQ(names.matching(folder, "*.*"), Names{"Tarnames.dat"}) << "the file work's own changes";
  ASSERT_TRUE(files.write_text(folder, "Frntline.new", "front line again").ok());
  ASSERT_TRUE(files.replace(folder, "Frntline.new", "Frntline.dat").renamed);
  Names again = names.matching(folder, "*.dat");
  std::sort(again.begin(), again.end());
  EXPECT_EQ(again, (Names{"Frntline.dat", "Tarnames.dat"})) << "a name erased and written again, once";

  backend.add_file(folder, "TARGETS.DAT", "written by another program");
  const std::string asked = "targets.dat";
  EXPECT_EQ(names.files_named(folder, {&asked, 1}).front(), Names{"TARGETS.DAT"});
  EXPECT_EQ(names.landing_name(folder, asked), "TARGETS.DAT");
  std::filesystem::remove(std::filesystem::path(folder) / "Tarnames.dat");
  EXPECT_FALSE(names.find(files.joined(folder, "TARNAMES.DAT")).exists) << "erased by another program";
  EXPECT_EQ(names.matching(folder, "*.*"), (Names{"Frntline.dat", "TARGETS.DAT"}));
}

// No test sees the disk, but a flush that brings a file to it must open the
// file: one that another program holds without sharing its writes cannot be
// flushed, and is flushed at a later flush once free.
TEST(Win32StoreFiles, FlushTakesEveryFileWrittenSinceTheLastFlush) {
  Win32FolderWork<NameMatching::long_names> backend;
  StoreFiles& files = backend.files();
  const std::string folder = backend.root();
  ASSERT_TRUE(files.write_text(folder, "manifest.new", "kept A.dat\n").ok());
  ASSERT_TRUE(files.write_text(folder, "gone.txt", "x").ok());
  ASSERT_TRUE(files.erase(folder, "gone.txt").ok());
  {
    const OwnedHandle held(CreateFileW(wide_from_utf8(files.joined(folder, "manifest.new")).c_str(),
                                       GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_NE(held.get(), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(files.flush(folder).ok()) << "the file held was not opened";
  }
  EXPECT_TRUE(files.flush(folder).ok()) << "the file is free again";
  {
    const OwnedHandle held(CreateFileW(wide_from_utf8(files.joined(folder, "manifest.new")).c_str(),
                                       GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_NE(held.get(), INVALID_HANDLE_VALUE);
    EXPECT_TRUE(files.flush(folder).ok()) << "flushed once is enough";
  }
}

// A kept file with a second name (an earlier version put files back as hard
// links) is copied onto itself, through a new file renamed over it: its
// bytes stay, and the other name is another file from then on.
TEST(Win32StoreFiles, ACopyOntoItselfKeepsTheBytesAndDropsTheOtherName) {
  Win32FolderWork<NameMatching::long_names> backend;
  StoreFiles& files = backend.files();
  const std::string kept = files.joined(backend.root(), "kept");
  backend.add_folder(kept);
  backend.add_file(kept, "A.dat", "kept bytes");
  ASSERT_TRUE(CreateHardLinkW(wide_from_utf8(files.joined(backend.root(), "A.dat")).c_str(),
                              wide_from_utf8(files.joined(kept, "A.dat")).c_str(), nullptr));
  ASSERT_EQ(files.identity(kept, "A.dat")->links, 2u);
  ASSERT_TRUE(files.copy_into(kept, "A.dat", kept).ok());
  EXPECT_EQ(backend.files_in(kept), std::set<std::string>{"A.dat"});
  EXPECT_EQ(backend.file(kept, "A.dat")->bytes, "kept bytes");
  EXPECT_EQ(files.identity(kept, "A.dat")->links, 1u);
  EXPECT_EQ(files.identity(backend.root(), "A.dat")->links, 1u);
}

}  // namespace
}  // namespace korvale::contract
