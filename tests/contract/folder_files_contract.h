/*
 * Defines two typed gtest suites that hold a file backend to one observable behaviour, plus layout
 * helpers for backends on real files. A test lays out files through the backend, acts through
 * lookup(), files() or reader(), and then compares the outcome with the expected state, mostly by
 * the backend's own look at the folder rather than by the code under test. Because a lookup may
 * keep names it has read, several tests ask it once before a change and again after it. The suites
 * are registered here and run where a source file instantiates them with a backend type.
 */
#pragma once

// One contract for the file work of the keep and restore (NameLookup and
// StoreFiles) and for the byte read (ByteReader), the typed tests each
// backend is instantiated with: this platform's own (POSIX or Win32) and the
// doubles of tests/support that the tests of the store and of the runs use.
// What the doubles do is thereby what the real files do. The log file's and
// the lock's contracts are beside this one (log_file_contract.h,
// folder_lock_contract.h); the files tests instantiate them all
// (common/files/folder_files_contract*_test.cc).
//
// A backend of the folder work is a class with:
//   NameLookup& lookup(); StoreFiles& files();
//   std::string root();    an empty folder, in the form the lookup gives folders
//   void add_folder(const std::string& folder);
//   void add_file(folder, name, bytes);   with the time of old_stamp()
//   void make_read_only(folder, name);
//   std::optional<SeenFile> file(folder, name);
//   std::set<std::string> files_in(folder);   the files directly in it
//   bool has_folder(folder);
//   long long old_stamp();
//   static constexpr bool holds_twins;   whether a folder may hold two names
//                                        that differ only in letter case
//   static constexpr bool system_search; whether a pattern is the system's
//                                        search (Windows), whose "*" runs on
//                                        over the dot
// and the tests lay out their files with it before the backend first looks
// (the POSIX backend keeps the names of a folder once it has read them).
//
// A backend of the byte read is a class with:
//   ByteReader& reader();
//   std::string folder();   an empty folder as a folder text, ending with its separator
//   void write(name, bytes); void add_folder(name); void remove(name);   in folder()

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "files/byte_read.h"
#include "files/store_files.h"
#include "names/name_lookup.h"
#include "support/expect_fatal.h"
#include "support/scratch_folder.h"

namespace korvale {

// Lets a failed EXPECT_EQ print a kind as a word. gtest finds the operator by argument-dependent
// lookup, which searches the namespace of FoundOperand, so it stands in korvale and not in
// korvale::contract.
inline std::ostream& operator<<(std::ostream& out, FoundOperand::Kind kind) {
  switch (kind) {
    case FoundOperand::Kind::missing:
      return out << "missing";
    case FoundOperand::Kind::folder:
      return out << "folder";
    case FoundOperand::Kind::name:
      return out << "name";
    case FoundOperand::Kind::pattern:
      return out << "pattern";
  }
  // Reached by a value that has no case above, for instance an enumerator added without one; its
  // number is printed instead of running off the end of the function.
  return out << "kind " << static_cast<int>(kind);
}

}  // namespace korvale

namespace korvale::contract {

/// A file as the test sees it, not through the backend.
struct SeenFile {
  std::string bytes;
  // The tests compare stamps for equality or inequality alone, so a backend may count in a unit of
  // its own as long as old_stamp() uses the same one.
  long long stamp = 0;
  bool read_only = false;
};

// Works on its own copy, so the caller's list keeps its order. Unlike as_set it keeps duplicates,
// so a name that was found twice still fails a comparison.
inline std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// For answers whose order is no part of the contract. A name listed twice collapses into one here,
// so a comparison through this set does not notice it.
inline std::set<std::string> as_set(const std::vector<std::string>& names) {
  return {names.begin(), names.end()};
}

/// Bytes a text mode would change: line ends, a 0 byte, bytes above 127.
inline const std::string binary_bytes = std::string("MZ\r\n\0\x1A\xFF\n", 8) + std::string(70000, 'x');

/// The half of a backend on real files that lays out and looks at them: a
/// scratch folder and std::filesystem.
class ScratchLayout {
 public:
  std::string root() const { return scratch_.path().string(); }
  // create_directory makes one level, so a parent has to be added before its child; a folder that
  // already exists is no error.
  void add_folder(const std::string& folder) { std::filesystem::create_directory(folder); }
  void add_file(const std::string& folder, const std::string& name, const std::string& bytes) {
    testing::write_file(path(folder, name), bytes);
    // Writing gives the file the current time, so the old time is set afterwards. A test can then
    // tell a file that kept its time from one written while the test ran.
    std::filesystem::last_write_time(path(folder, name), old_time_);
  }
  void make_read_only(const std::string& folder, const std::string& name) {
    using std::filesystem::perms;
    // Takes away the write bits of owner, group and others and leaves the other permissions alone:
    // 0644 becomes 0444. Lay out the bytes first, as a later write to the file may be refused.
    std::filesystem::permissions(path(folder, name),
                                 perms::owner_write | perms::group_write | perms::others_write,
                                 std::filesystem::perm_options::remove);
  }
  // Gives nullopt for a name that is not there and for a folder alike; has_folder() tells the two
  // apart. On a case-sensitive file system the name has to be in the spelling on the disk.
  std::optional<SeenFile> file(const std::string& folder, const std::string& name) const {
    const std::filesystem::path file = path(folder, name);
    if (!std::filesystem::is_regular_file(file)) return std::nullopt;
    // The owner's write bit alone decides read_only: 0444 counts as read-only, 0644 does not.
    const auto permissions = std::filesystem::status(file).permissions();
    return SeenFile{testing::read_file(file),
                    std::filesystem::last_write_time(file).time_since_epoch().count(),
                    (permissions & std::filesystem::perms::owner_write) == std::filesystem::perms::none};
  }
  std::set<std::string> files_in(const std::string& folder) const {
    std::set<std::string> names;
    std::error_code error;
    // With the error_code form, a folder that cannot be opened gives an empty set and no
    // exception. An empty result therefore does not prove that the folder exists; ask has_folder()
    // for that.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      if (entry.is_regular_file()) names.insert(entry.path().filename().string());
    }
    return names;
  }
  bool has_folder(const std::string& folder) const { return std::filesystem::is_directory(folder); }
  // Counted in the same clock ticks as the stamp that file() returns, so the two can be compared
  // directly.
  long long old_stamp() const { return old_time_.time_since_epoch().count(); }

 private:
  static std::filesystem::path path(const std::string& folder, const std::string& name) {
    return std::filesystem::path(folder) / name;
  }

  testing::ScratchFolder scratch_;
  /// Long past, in whole seconds, which every file system keeps as it is.
  const std::filesystem::file_time_type old_time_ =
      std::chrono::time_point_cast<std::filesystem::file_time_type::duration>(
          std::chrono::floor<std::chrono::seconds>(std::filesystem::file_time_type::clock::now() -
                                                   std::chrono::hours(24 * 1000)));
};

/// The same for the byte read.
class ScratchBytes {
 public:
  // The separator at the end lets in_folder() append a name as it is. preferred_separator is a
  // wide character on Windows, hence the cast; it is a slash or a backslash, so narrowing loses
  // nothing.
  std::string folder() const {
    return scratch_.path().string() + static_cast<char>(std::filesystem::path::preferred_separator);
  }
  void write(const std::string& name, const std::string& bytes) {
    testing::write_file(scratch_.path() / name, bytes);
  }
  void add_folder(const std::string& name) { std::filesystem::create_directory(scratch_.path() / name); }
  // std::filesystem::remove reports a name that is not there by its return value, which is dropped
  // here, and throws on other errors.
  void remove(const std::string& name) { std::filesystem::remove(scratch_.path() / name); }
  /// A command line runs: a reader that answers from what it read until
  /// then hears of it.
  void line_runs() {}

 private:
  testing::ScratchFolder scratch_;
};

// Fixture of the folder work's tests. The tests reach its members through this->, because the base
// class depends on the backend type and plain names are not looked up in it. ::testing::Test needs
// its leading colons: plain testing means korvale::testing in this namespace.
template <class Backend>
class FolderWorkContract : public ::testing::Test {
 protected:
  NameLookup& lookup() { return backend_.lookup(); }
  StoreFiles& files() { return backend_.files(); }
  // Joined by the backend's own file work, so the result has the form that its other calls take,
  // whatever separator that is.
  std::string in_root(const std::string& name) { return files().joined(backend_.root(), name); }
  /// An operand as a command line writes it, from the root: "SIM\\Frntline.dat".
  std::string operand(const std::string& path) { return backend_.root() + "\\" + path; }

  /// root/SIM with Frntline.dat, TARGETS.DAT, Readme, notes.txt, the folders
  /// Common (holding Targdunk.dat) and Maps.dat; root/STORE, empty.
  void lay_out_simulator() {
    // The three members are set here and not in SetUp, so a test that uses sim_, store_ or common_
    // has to call this first.
    sim_ = in_root("SIM");
    store_ = in_root("STORE");
    common_ = files().joined(sim_, "Common");
    // A parent comes before its child: SIM has to exist before Common and Maps.dat can be made in
    // it.
    backend_.add_folder(sim_);
    backend_.add_folder(store_);
    backend_.add_folder(common_);
    // A folder with the ending of a file: the pattern "*.dat" must leave it out, and the operand
    // "SIM\\Maps.dat" must be found as a folder.
    backend_.add_folder(files().joined(sim_, "Maps.dat"));
    backend_.add_file(sim_, "Frntline.dat", "front line");
    // In upper case, while tests ask for "*.dat" or "targets.dat", so a lookup that compares
    // letter case exactly fails.
    backend_.add_file(sim_, "TARGETS.DAT", "targets");
    // Has no dot, yet "*.*" has to take it.
    backend_.add_file(sim_, "Readme", "read me");
    backend_.add_file(sim_, "notes.txt", "notes");
    backend_.add_file(common_, "Targdunk.dat", "dunkirk");
  }

  /// What a file the backend copied must be: the bytes and the time of its
  /// source, read-only where the source is.
  void expect_copy_of(const std::string& folder, const std::string& name, const SeenFile& source) {
    // Read the source before the call under test and pass it in as a value: put_back takes the
    // source file away, so it could not be read afterwards.
    const std::optional<SeenFile> copy = backend_.file(folder, name);
    // A failing ASSERT leaves this helper only, and the calling test goes on. It keeps the lines
    // below from dereferencing an empty optional.
    ASSERT_TRUE(copy.has_value()) << name << " is not in " << folder;
    EXPECT_EQ(copy->bytes, source.bytes);
    EXPECT_EQ(copy->stamp, source.stamp) << "the copy has not the time of its source";
    EXPECT_EQ(copy->read_only, source.read_only);
  }

  // gtest constructs a fixture anew for each test and with it a backend, so names that a lookup
  // has kept do not carry over from one test to the next.
  Backend backend_;
  std::string sim_, store_, common_;
};

// The tests that follow are patterns over the backend type: TypeParam is the backend inside them,
// and its constants holds_twins and system_search choose between expectations.
TYPED_TEST_SUITE_P(FolderWorkContract);

// Runs find() over operands in mixed spellings, then uses the folder it returns for a search,
// which shows that the other calls can work with that folder text.
TYPED_TEST_P(FolderWorkContract, FindTellsWhatAnOperandNames) {
  this->lay_out_simulator();
  using Kind = FoundOperand::Kind;
  struct Case {
    std::string operand;
    Kind kind;
    /// From the root; the folder that find() gives.
    std::string folder;
    // For a file that is there, its spelling on the disk: "FRNTLINE.DAT" gives "Frntline.dat". A
    // name not yet there and a pattern come back as written, and a folder leaves this empty.
    std::string name;
    // Compared for Kind::name alone; in the other rows the value has no effect.
    bool exists;
  };
  // Letter case counts in no part of the path. A folder is a folder with or without a separator at
  // its end. Where the folder part does not exist, or is really a file as in the last row, the
  // operand is missing, whether a name or a pattern follows.
  const Case cases[] = {
      {"SIM\\Frntline.dat", Kind::name, "SIM", "Frntline.dat", true},
      {"SIM\\FRNTLINE.DAT", Kind::name, "SIM", "Frntline.dat", true},
      {"sim\\frntline.Dat", Kind::name, "SIM", "Frntline.dat", true},
      {"SIM\\Readme", Kind::name, "SIM", "Readme", true},
      {"SIM\\New.dat", Kind::name, "SIM", "New.dat", false},
      {"SIM\\Common\\targdunk.dat", Kind::name, "SIM/Common", "Targdunk.dat", true},
      {"SIM\\*.dat", Kind::pattern, "SIM", "*.dat", false},
      {"sim\\COMMON\\*.*", Kind::pattern, "SIM/Common", "*.*", false},
      {"SIM\\Common", Kind::folder, "SIM/Common", "", false},
      {"SIM\\Common\\", Kind::folder, "SIM/Common", "", false},
      {"sim\\common", Kind::folder, "SIM/Common", "", false},
      {"SIM\\Maps.dat", Kind::folder, "SIM/Maps.dat", "", false},
      {"NONE\\Frntline.dat", Kind::missing, "", "", false},
      {"NONE\\*.dat", Kind::missing, "", "", false},
      {"NONE\\", Kind::missing, "", "", false},
      {"SIM\\Frntline.dat\\x.dat", Kind::missing, "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operand);
    const FoundOperand found = this->lookup().find(this->operand(c.operand));
    EXPECT_EQ(found.kind, c.kind);
    // A row for a missing operand has nothing but its kind to compare. After a wrong kind, the
    // remaining fields would be held against values meant for another kind.
    if (c.kind == Kind::missing || found.kind != c.kind) continue;
    EXPECT_EQ(found.name, c.name);
    if (c.kind == Kind::name) {
      EXPECT_EQ(found.exists, c.exists);
    }
    // However the operand writes the folder, what find() gives names it: the
    // files are found there.
    std::string folder = this->backend_.root();
    // Joins the parts of c.folder to the root one by one. For "SIM/Common" the first round has
    // start 0 and end 3, joins "SIM" and moves start to 4. The second finds no slash, so min turns
    // npos into the size 10, "Common" is joined, and start 11 ends the loop.
    for (std::size_t start = 0; start < c.folder.size();) {
      const std::size_t end = std::min(c.folder.find('/', start), c.folder.size());
      folder = this->files().joined(folder, c.folder.substr(start, end - start));
      start = end + 1;
    }
    // Compared by key, so the returned folder may keep the letter case of the operand, as in
    // "sim\\COMMON".
    EXPECT_EQ(this->lookup().key(found.folder), this->lookup().key(folder));
    // matching() gets the folder just as find() returned it, while files_in() looks into the one
    // joined above; equal sets show that both texts lead to the same place.
    EXPECT_EQ(as_set(this->lookup().matching(found.folder, "*.*")), this->backend_.files_in(folder));
  }
}

// The answers are compared as sets, so a backend may list the files in whatever order its folder
// gives them.
TYPED_TEST_P(FolderWorkContract, MatchingTakesTheFilesAPatternStandsFor) {
  this->lay_out_simulator();
  struct Case {
    std::string pattern;
    std::set<std::string> files;
    /// Where the system's search (Windows) takes other files.
    std::optional<std::set<std::string>> by_system_search = std::nullopt;
  };
  // A text without wildcards is a pattern too: "readme" takes Readme. Folders are left out, so
  // "*.dat" does not bring Maps.dat and "Common" brings nothing.
  const Case cases[] = {
      {"*.dat", {"Frntline.dat", "TARGETS.DAT"}},
      {"*.DAT", {"Frntline.dat", "TARGETS.DAT"}},
      {"FRNT*.*", {"Frntline.dat"}},
      {"*line.d*", {"Frntline.dat"}},
      {"*.*", {"Frntline.dat", "Readme", "TARGETS.DAT", "notes.txt"}},
      {"readme", {"Readme"}},
      {"r*", {"Readme"}},
      {"*.exe", {}},
      {"Common", {}},
      // A pattern without a dot: within the name only, as the built-in ERASE
      // takes it; Windows' "*" runs on over the dot.
      {"t*", {}, std::set<std::string>{"TARGETS.DAT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    // Just the row "t*" has a second expectation: TARGETS.DAT where system_search is true, nothing
    // elsewhere. Both branches are sets inside the row, so the reference binds to one of them
    // without a copy.
    const std::set<std::string>& expected =
        TypeParam::system_search && c.by_system_search ? *c.by_system_search : c.files;
    EXPECT_EQ(as_set(this->lookup().matching(this->sim_, c.pattern)), expected);
  }
  EXPECT_EQ(this->lookup().matching(this->common_, "*.*"), std::vector<std::string>{"Targdunk.dat"});
  // A folder without files gives an empty list, with no error to tell it from a pattern that
  // matches nothing.
  EXPECT_TRUE(this->lookup().matching(this->store_, "*.*").empty());
}

// Asks for several names in one call. The answer holds one list for each name, in the order asked,
// so a caller can pair them by index.
TYPED_TEST_P(FolderWorkContract, FilesNamedAreTheFilesACopyToTheNameWritesOver) {
  this->lay_out_simulator();
  // Five names must give five lists. The first and last are one file in two spellings and are both
  // answered; New.dat is not there and Common is a folder, so their lists are empty but keep their
  // places.
  const std::vector<std::string> names = {"FRNTLINE.DAT", "New.dat", "Common", "targets.dat", "Frntline.dat"};
  const std::vector<std::vector<std::string>> found = this->lookup().files_named(this->sim_, names);
  const std::vector<std::vector<std::string>> expected = {
      {"Frntline.dat"}, {}, {}, {"TARGETS.DAT"}, {"Frntline.dat"}};
  EXPECT_EQ(found, expected);
  // No names asked gives no lists at all, not one empty list.
  EXPECT_TRUE(this->lookup().files_named(this->sim_, {}).empty());
}

TYPED_TEST_P(FolderWorkContract, NamesThatDifferOnlyInLetterCase) {
  const std::string folder = this->in_root("SIM");
  this->backend_.add_folder(folder);
  this->backend_.add_file(folder, "twin.dat", "lower");
  // Where names differing in case are one file, this writes over twin.dat, which keeps the name it
  // was created with; the else branch below relies on that.
  this->backend_.add_file(folder, "TWIN.DAT", "upper");
  const std::vector<std::string> found =
      this->lookup().files_named(folder, std::vector<std::string>{"Twin.dat"}).at(0);
  // An ordinary if on a constant, so both branches are compiled for a backend of either sort and
  // have to stay valid for both.
  if (TypeParam::holds_twins) {
    // A case-sensitive folder holds both, and a COPY to the name writes over both.
    EXPECT_EQ(this->backend_.files_in(folder), (std::set<std::string>{"TWIN.DAT", "twin.dat"}));
    EXPECT_EQ(sorted(found), (std::vector<std::string>{"TWIN.DAT", "twin.dat"}));
  } else {
    // The system opens the file that is there for either spelling.
    EXPECT_EQ(this->backend_.files_in(folder), std::set<std::string>{"twin.dat"});
    EXPECT_EQ(found, std::vector<std::string>{"twin.dat"});
  }
}

// Tests whether two keys are equal and not what a key looks like, which leaves a backend free to
// form the text in its own way.
TYPED_TEST_P(FolderWorkContract, KeyIsOneTextForNamesThatDifferOnlyInLetterCase) {
  struct Case {
    std::string a, b;
    bool same;
  };
  // The third row needs folding beyond ASCII: the UTF-8 pairs C3 89 and C3 A9 have to give the
  // same key. The last two rows show that a shortened ending and a space at the end still make a
  // different name.
  const Case cases[] = {
      {"Frntline.dat", "FRNTLINE.DAT", true},
      {"frntline.dat", "Frntline.Dat", true},
      {"\xC3\x89t\xC3\xA9.dat", "\xC3\xA9T\xC3\x89.DAT", true},  // "Été.dat", "éTÉ.DAT"
      {"Frntline.dat", "Frntli03.dat", false},
      {"Frntline.dat", "Frntline.da", false},
      {"a.dat", "a.dat ", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(this->lookup().key(c.a) == this->lookup().key(c.b), c.same) << c.a << " / " << c.b;
  }
}

TYPED_TEST_P(FolderWorkContract, MakeFolder) {
  this->lay_out_simulator();
  const std::string kept = this->files().joined(this->store_, "files");
  ASSERT_TRUE(this->files().make_folder(kept).ok());
  EXPECT_TRUE(this->backend_.has_folder(kept));
  // The lookup has to know a folder that files() made, even where it keeps names it has read.
  EXPECT_EQ(this->lookup().find(this->operand("STORE\\files")).kind, FoundOperand::Kind::folder);
  EXPECT_TRUE(this->files().make_folder(kept).ok()) << "a folder that is there is no failure";

  // make_folder makes one level. With NONE absent it has to fail, and it must not leave NONE
  // behind.
  const std::string orphan = this->files().joined(this->in_root("NONE"), "files");
  EXPECT_FALSE(this->files().make_folder(orphan).ok()) << "the parent is not there";
  EXPECT_FALSE(this->backend_.has_folder(this->in_root("NONE")));

  // A file under the name is a failure, unlike a folder, and its bytes have to survive the
  // attempt.
  EXPECT_FALSE(this->files().make_folder(this->files().joined(this->sim_, "Readme")).ok())
      << "a file is there";
  EXPECT_EQ(this->backend_.file(this->sim_, "Readme")->bytes, "read me");
}

TYPED_TEST_P(FolderWorkContract, WriteTextAndReadItBack) {
  this->lay_out_simulator();
  // Holds both kinds of line end, so a write or a read in a translating text mode would change it.
  const std::string text = "kept Frntline.dat\r\nbrought PSP09.TPC\n";
  ASSERT_TRUE(this->files().write_text(this->store_, "manifest.txt", text).ok());
  EXPECT_EQ(this->backend_.file(this->store_, "manifest.txt")->bytes, text) << "written as it is";
  // add_file gives old_stamp() to what it lays out, so a different stamp shows that write_text
  // leaves a time of its own.
  EXPECT_NE(this->backend_.file(this->store_, "manifest.txt")->stamp, this->backend_.old_stamp());
  const TextFile read = this->files().read_text(this->store_, "manifest.txt");
  EXPECT_TRUE(read.exists);
  EXPECT_TRUE(read.status.ok());
  EXPECT_EQ(read.text, text);

  // A new file in place of the old one, a longer one included.
  ASSERT_TRUE(this->files().write_text(this->sim_, "notes.txt", "new").ok());
  // The old text "notes" is longer than "new"; writing over its start without cutting the rest
  // would leave "newes".
  EXPECT_EQ(this->files().read_text(this->sim_, "notes.txt").text, "new");
  this->backend_.make_read_only(this->sim_, "Readme");
  EXPECT_TRUE(this->files().write_text(this->sim_, "Readme", "").ok()) << "over a read-only file";
  // An empty text makes an empty file and does not remove it: the file is still seen, with no
  // bytes.
  EXPECT_EQ(this->backend_.file(this->sim_, "Readme")->bytes, "");
  EXPECT_EQ(this->lookup().matching(this->store_, "*.*"), std::vector<std::string>{"manifest.txt"})
      << "the lookups see the new file";
}

// Separates two outcomes: nothing under the name gives exists false with an ok status and empty
// text, while a folder under the name gives a failed status. A caller has to look at both fields
// before it uses the text.
TYPED_TEST_P(FolderWorkContract, ReadTextOfWhatIsNoReadableFile) {
  this->lay_out_simulator();
  const TextFile missing = this->files().read_text(this->store_, "manifest.txt");
  EXPECT_FALSE(missing.exists);
  EXPECT_TRUE(missing.status.ok()) << "a missing file is no failure";
  EXPECT_EQ(missing.text, "");
  EXPECT_FALSE(this->files().read_text(this->in_root("NONE"), "manifest.txt").exists);
  EXPECT_FALSE(this->files().read_text(this->sim_, "Common").status.ok()) << "a folder cannot be read";
}

// A write into an absent folder must not create that folder, and a write to a folder's name must
// leave the folder in place.
TYPED_TEST_P(FolderWorkContract, WriteTextThatFailsLeavesNothing) {
  this->lay_out_simulator();
  EXPECT_FALSE(this->files().write_text(this->in_root("NONE"), "manifest.txt", "x").ok());
  EXPECT_FALSE(this->backend_.has_folder(this->in_root("NONE")));
  EXPECT_FALSE(this->files().write_text(this->sim_, "Common", "x").ok()) << "a folder is there";
  EXPECT_TRUE(this->backend_.has_folder(this->common_));
}

TYPED_TEST_P(FolderWorkContract, AProbeLeavesNothingAndFailsWhereNoFileCanBeMade) {
  this->lay_out_simulator();
  // Taken before the leftover file is added, so the comparisons below also demand that the
  // leftover is gone.
  const std::set<std::string> before = this->backend_.files_in(this->sim_);
  this->backend_.add_file(this->sim_, ".korvale-0-0.tmp", "what a killed run left");
  // Makes the lookup read the folder while the leftover is in it. Without this first look, the
  // same question after the probe would show nothing about names the lookup had kept.
  ASSERT_EQ(this->lookup().matching(this->sim_, ".korvale-*.tmp").size(), 1u);
  EXPECT_TRUE(this->files().probe(this->sim_, ".korvale-0-0.tmp").ok());
  EXPECT_EQ(this->backend_.files_in(this->sim_), before) << "what stood under the name goes too";
  EXPECT_EQ(this->lookup().matching(this->sim_, ".korvale-*.tmp").size(), 0u) << "the lookups see it go";
  // The first probe started with a file under the name, this one starts with the name free; both
  // have to succeed and leave the folder as it was.
  EXPECT_TRUE(this->files().probe(this->sim_, ".korvale-0-0.tmp").ok()) << "once more";
  EXPECT_EQ(this->backend_.files_in(this->sim_), before);
  EXPECT_FALSE(this->files().probe(this->in_root("NONE"), ".korvale-0-0.tmp").ok()) << "no folder";
  // A probe clears a file out of its way but not a folder, which has to be there afterwards.
  EXPECT_FALSE(this->files().probe(this->sim_, "Common").ok()) << "a folder of that name";
  EXPECT_TRUE(this->backend_.has_folder(this->common_));
}

TYPED_TEST_P(FolderWorkContract, CopyIntoCopiesBytesTimeAndReadOnly) {
  this->lay_out_simulator();
  // binary_bytes is 70,008 bytes long, more than 64 KiB, so a copy through a buffer of that size
  // needs a second round.
  this->backend_.add_file(this->sim_, "Tarnames.str", binary_bytes);
  this->backend_.make_read_only(this->sim_, "TARGETS.DAT");
  // Longer than the 10 bytes of "front line" that will be copied over it, so an old tail left in
  // place would show in the bytes.
  this->backend_.add_file(this->store_, "Frntline.dat", "a longer file of an earlier, killed run");
  // Has the lookup read STORE while it holds one file; the last check then shows whether it learns
  // of the copies.
  ASSERT_EQ(this->lookup().matching(this->store_, "*.*").size(), 1u);
  for (const std::string name : {"Tarnames.str", "TARGETS.DAT", "Frntline.dat"}) {
    SCOPED_TRACE(name);
    // Read before the copy, so it can be held against both files afterwards.
    const SeenFile source = *this->backend_.file(this->sim_, name);
    ASSERT_TRUE(this->files().copy_into(this->sim_, name, this->store_).ok());
    this->expect_copy_of(this->store_, name, source);
    // The source must come out of the copy unchanged: its time and its read-only state as well as
    // its bytes.
    this->expect_copy_of(this->sim_, name, source);
  }
  const std::set<std::string> copies = {"Frntline.dat", "TARGETS.DAT", "Tarnames.str"};
  EXPECT_EQ(this->backend_.files_in(this->store_), copies) << "the copies and nothing else";
  EXPECT_EQ(as_set(this->lookup().matching(this->store_, "*.*")), copies) << "the lookups see the copies";
}

TYPED_TEST_P(FolderWorkContract, PutBackMovesBytesTimeAndReadOnlyOverWhatIsThere) {
  this->lay_out_simulator();
  this->backend_.add_file(this->store_, "Tarnames.str", binary_bytes);
  this->backend_.add_file(this->store_, "Frntline.dat", "the simulator's own");
  this->backend_.add_file(this->store_, "Readme", "read me first");
  this->backend_.make_read_only(this->store_, "Readme");
  this->backend_.make_read_only(this->sim_, "Frntline.dat");
  // Has the lookup read SIM before Tarnames.str is there, so that a list it kept would be out of
  // date after the put_back.
  ASSERT_EQ(this->lookup().matching(this->sim_, "*.str").size(), 0u);
  // Three situations: Tarnames.str has no file at its destination, Frntline.dat goes over a
  // read-only file, and Readme is read-only itself and goes over a writable one.
  for (const std::string name : {"Tarnames.str", "Frntline.dat", "Readme"}) {
    SCOPED_TRACE(name);
    const SeenFile source = *this->backend_.file(this->store_, name);
    // Taken while the file is still in the store, since put_back removes it from there.
    const std::optional<FileIdentity> kept = this->files().identity(this->store_, name);
    ASSERT_TRUE(this->files().put_back(this->store_, name, this->sim_).ok());
    this->expect_copy_of(this->sim_, name, source);
    // The kept file itself is in place now, and no longer in the store.
    const std::optional<FileIdentity> back = this->files().identity(this->sim_, name);
    // Both have to hold a value before the lines below dereference them.
    ASSERT_TRUE(kept && back);
    // The same file identity shows that the kept file was moved into place; a copy with equal
    // bytes, time and attribute would have passed expect_copy_of but not this.
    EXPECT_EQ(back->file, kept->file);
    // One link means that the file has no second name left, in the store or under a temporary
    // name.
    EXPECT_EQ(back->links, 1u);
    EXPECT_FALSE(this->backend_.file(this->store_, name));
  }
  const std::set<std::string> after = {"Frntline.dat", "Readme", "TARGETS.DAT", "Tarnames.str", "notes.txt"};
  EXPECT_EQ(this->backend_.files_in(this->sim_), after) << "no temporary file is left";
  EXPECT_TRUE(this->backend_.files_in(this->store_).empty()) << "no temporary file is left";
  EXPECT_EQ(as_set(this->lookup().matching(this->sim_, "*.*")), after) << "the lookups see the file put back";
  EXPECT_TRUE(this->lookup().matching(this->store_, "*.*").empty()) << "the lookups see the kept file gone";
}

// A digest tells files by their bytes alone; an identity changes with any
// write, and a move keeps it.
TYPED_TEST_P(FolderWorkContract, DigestsAndIdentities) {
  this->lay_out_simulator();
  this->backend_.add_file(this->store_, "Frntline.dat", "the simulator's own");
  // digest() of a file has to agree with digest_of() over the same bytes, so a digest can be
  // compared with one computed from text in memory.
  EXPECT_EQ(this->files().digest(this->store_, "Frntline.dat"), digest_of("the simulator's own"));
  EXPECT_EQ(this->files().digest(this->sim_, "Frntline.dat"), digest_of(this->backend_.file(this->sim_, "Frntline.dat")->bytes));
  EXPECT_FALSE(this->files().digest(this->sim_, "Missing.dat"));
  EXPECT_FALSE(this->files().digest(this->sim_, "Common")) << "a folder";
  EXPECT_FALSE(this->files().identity(this->sim_, "Missing.dat"));
  EXPECT_FALSE(this->files().identity(this->sim_, "Common")) << "a folder";

  const std::optional<FileIdentity> before = this->files().identity(this->store_, "Frntline.dat");
  ASSERT_TRUE(before);
  // "the simulator's own" has 19 characters.
  EXPECT_EQ(before->size, 19);
  // Asking for the digest or the identity must not alter the identity, or two looks at an
  // untouched file would seem to show a change.
  EXPECT_EQ(this->files().identity(this->store_, "Frntline.dat"), before) << "looked at again";
  ASSERT_TRUE(this->files().copy_into(this->store_, "Frntline.dat", this->common_).ok());
  EXPECT_NE(this->files().identity(this->common_, "Frntline.dat")->file, before->file) << "a copy is a new file";

  // Changes folder and name in one step and keeps the file identity.
  ASSERT_TRUE(this->files().move(this->store_, "Frntline.dat", this->common_, "Moved.dat").ok());
  EXPECT_EQ(this->files().identity(this->common_, "Moved.dat")->file, before->file);
  EXPECT_FALSE(this->backend_.file(this->store_, "Frntline.dat"));
  // The copy made above stands at Common\\Frntline.dat. Unlike put_back and replace, move does not
  // write over a file; it has to fail and leave Moved.dat where it is.
  EXPECT_FALSE(this->files().move(this->common_, "Moved.dat", this->common_, "Frntline.dat").ok())
      << "onto a file that stands there";
  EXPECT_TRUE(this->backend_.file(this->common_, "Moved.dat"));
}

// A copy that fails leaves no part of itself, and a put_back also leaves the
// file that stands at its destination as it was.
TYPED_TEST_P(FolderWorkContract, CopiesThatFailLeaveNothing) {
  this->lay_out_simulator();
  this->backend_.add_file(this->store_, "Frntline.dat", "the simulator's own");
  const std::string none = this->in_root("NONE");
  struct Case {
    std::string what, from, name, to;
  };
  // In the last row Common holds just Targdunk.dat, so the source is absent while the store has a
  // file of the same name at the destination.
  const Case cases[] = {
      {"no source", this->sim_, "Missing.dat", this->store_},
      {"a folder as source", this->sim_, "Common", this->store_},
      {"no destination folder", this->sim_, "Frntline.dat", none},
      {"no source, a file at the destination", this->common_, "Frntline.dat", this->store_},
  };
  const std::set<std::string> before = {"Frntline.dat"};
  // put_back goes through the rows first because it must leave the store's file untouched.
  // copy_into may remove that file when it fails, so with the loops swapped put_back could find
  // nothing to preserve.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(this->files().put_back(c.from, c.name, c.to).ok());
    EXPECT_EQ(this->backend_.files_in(this->store_), before);
    EXPECT_EQ(this->backend_.file(this->store_, "Frntline.dat")->bytes, "the simulator's own");
    EXPECT_EQ(this->backend_.file(this->store_, "Frntline.dat")->stamp, this->backend_.old_stamp());
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(this->files().copy_into(c.from, c.name, c.to).ok());
    // What stood at the destination may have gone first, but nothing new is there.
    const std::set<std::string> after = this->backend_.files_in(this->store_);
    // Asks whether after is a subset of before: {"Frntline.dat"} and the empty set pass, a further
    // name fails. std::includes needs sorted ranges, which std::set gives.
    EXPECT_TRUE(std::includes(before.begin(), before.end(), after.begin(), after.end()));
    // If the old file is still there it has to be whole; a file cut short or partly written over
    // is not accepted.
    if (const std::optional<SeenFile> old = this->backend_.file(this->store_, "Frntline.dat")) {
      EXPECT_EQ(old->bytes, "the simulator's own");
    }
  }
  EXPECT_FALSE(this->backend_.has_folder(none));
}

TYPED_TEST_P(FolderWorkContract, ReplaceRenamesOverTheOtherFile) {
  this->lay_out_simulator();
  this->backend_.add_file(this->store_, "manifest.txt", "old list");
  this->backend_.add_file(this->store_, "manifest.new", "new list");
  // Has the lookup read both names, so the check after the rename shows that it drops one of them.
  ASSERT_EQ(this->lookup().matching(this->store_, "*.*").size(), 2u);
  const Replaced replaced = this->files().replace(this->store_, "manifest.new", "manifest.txt");
  ASSERT_TRUE(replaced.status.ok());
  EXPECT_TRUE(replaced.renamed);
  EXPECT_EQ(this->backend_.files_in(this->store_), std::set<std::string>{"manifest.txt"});
  EXPECT_EQ(this->backend_.file(this->store_, "manifest.txt")->bytes, "new list");
  EXPECT_EQ(this->lookup().matching(this->store_, "*.*"), std::vector<std::string>{"manifest.txt"});

  // The destination need not exist: without a file to replace, replace() is a plain rename.
  ASSERT_TRUE(this->files().replace(this->store_, "manifest.txt", "Other.txt").status.ok())
      << "to a new name";
  EXPECT_EQ(this->backend_.files_in(this->store_), std::set<std::string>{"Other.txt"});
  // manifest.new lost its name in the first replace, so the source is absent now. The call has to
  // report failure in both fields and leave Other.txt as it is.
  const Replaced missing = this->files().replace(this->store_, "manifest.new", "Other.txt");
  EXPECT_FALSE(missing.status.ok()) << "no such file";
  EXPECT_FALSE(missing.renamed);
  EXPECT_EQ(this->backend_.file(this->store_, "Other.txt")->bytes, "new list");
}

// An absent folder gives EntryKind::missing just as an absent name does, so a caller needs no
// check of the folder first.
TYPED_TEST_P(FolderWorkContract, EntryKindTellsAFileAFolderAndNothing) {
  this->lay_out_simulator();
  const struct {
    std::string folder, name;
    EntryKind kind;
  } cases[] = {{this->sim_, "Frntline.dat", EntryKind::file},
               {this->sim_, "Common", EntryKind::folder},
               {this->sim_, "Missing.dat", EntryKind::missing},
               {this->in_root("NONE"), "Frntline.dat", EntryKind::missing}};
  for (const auto& c : cases) EXPECT_EQ(this->files().entry_kind(c.folder, c.name), c.kind) << c.name;
}

// The stamp of a file is its size and time, and a copy carries both.
TYPED_TEST_P(FolderWorkContract, AStampIsTheSizeAndTimeThatACopyCarries) {
  this->lay_out_simulator();
  const std::optional<FileStamp> stamp = this->files().stamp(this->sim_, "Frntline.dat");
  ASSERT_TRUE(stamp.has_value());
  EXPECT_EQ(stamp->size, static_cast<long long>(this->backend_.file(this->sim_, "Frntline.dat")->bytes.size()));
  ASSERT_TRUE(this->files().copy_into(this->sim_, "Frntline.dat", this->store_).ok());
  EXPECT_EQ(this->files().stamp(this->store_, "Frntline.dat"), stamp);
  // Both files are laid out with the time of old_stamp(), so the size alone sets their stamps
  // apart: 28 bytes against 10.
  this->backend_.add_file(this->sim_, "Other.dat", "other bytes, of another size");
  EXPECT_NE(this->files().stamp(this->sim_, "Other.dat"), stamp);
  EXPECT_FALSE(this->files().stamp(this->sim_, "Common").has_value()) << "a folder";
  EXPECT_FALSE(this->files().stamp(this->sim_, "Missing.dat").has_value());
}

TYPED_TEST_P(FolderWorkContract, EraseRemovesAFileAndAMissingOneIsNoFailure) {
  this->lay_out_simulator();
  this->backend_.make_read_only(this->sim_, "Readme");
  // The four files directly in SIM; the two folders do not count. The look also has the lookup
  // read the names before the files go.
  ASSERT_EQ(this->lookup().matching(this->sim_, "*.*").size(), 4u);
  for (const std::string name : {"Frntline.dat", "Readme"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(this->files().erase(this->sim_, name).ok());
    EXPECT_FALSE(this->backend_.file(this->sim_, name).has_value());
    // What counts is that the file is gone afterwards, so erasing again succeeds. A caller can
    // repeat an interrupted series of erases from its start.
    EXPECT_TRUE(this->files().erase(this->sim_, name).ok()) << "once more";
  }
  EXPECT_TRUE(this->files().erase(this->in_root("NONE"), "Frntline.dat").ok()) << "nor is a missing folder";
  EXPECT_EQ(as_set(this->lookup().matching(this->sim_, "*.*")),
            (std::set<std::string>{"TARGETS.DAT", "notes.txt"}))
      << "the lookups see the files go";
  // Asked through files_named as well as matching, since a COPY planned from a kept name would
  // count on a file that is gone.
  EXPECT_TRUE(this->lookup().files_named(this->sim_, std::vector<std::string>{"Frntline.dat"}).at(0).empty());
}

TYPED_TEST_P(FolderWorkContract, RemoveFolderTakesAnEmptyFolderOnly) {
  this->lay_out_simulator();
  ASSERT_EQ(this->lookup().find(this->operand("STORE")).kind, FoundOperand::Kind::folder);
  // The removal is not recursive: a folder with content makes it fail, and the content stays.
  EXPECT_FALSE(this->files().remove_folder(this->common_).ok()) << "it holds a file";
  EXPECT_EQ(this->backend_.files_in(this->common_), std::set<std::string>{"Targdunk.dat"});
  EXPECT_FALSE(this->files().remove_folder(this->sim_).ok()) << "it holds files and folders";

  EXPECT_TRUE(this->files().remove_folder(this->store_).ok());
  EXPECT_FALSE(this->backend_.has_folder(this->store_));
  // Asks merely that STORE is no folder any more; which other kind find() gives for the absent
  // name is left open here.
  EXPECT_NE(this->lookup().find(this->operand("STORE")).kind, FoundOperand::Kind::folder);
  EXPECT_TRUE(this->files().remove_folder(this->store_).ok()) << "one that is not there is no failure";
}

// What a flush brings to the disk no test can see; it must succeed after all
// the work the store does, and change nothing.
TYPED_TEST_P(FolderWorkContract, FlushAfterTheStoresWork) {
  this->lay_out_simulator();
  EXPECT_TRUE(this->files().flush(this->sim_).ok()) << "nothing done yet";
  this->backend_.make_read_only(this->sim_, "TARGETS.DAT");
  const std::string kept = this->files().joined(this->store_, "files");
  // From here on the store's usual kinds of work are done once each: make a folder, copy, write a
  // text, erase and put back.
  ASSERT_TRUE(this->files().make_folder(kept).ok());
  ASSERT_TRUE(this->files().copy_into(this->sim_, "TARGETS.DAT", kept).ok());
  ASSERT_TRUE(this->files().copy_into(this->sim_, "Frntline.dat", kept).ok());
  ASSERT_TRUE(this->files().write_text(this->store_, "manifest.new", "kept TARGETS.DAT\n").ok());
  ASSERT_TRUE(this->files().erase(this->sim_, "notes.txt").ok());
  ASSERT_TRUE(this->files().put_back(kept, "Frntline.dat", this->sim_).ok());
  // Read after the work and before the flush, so the comparison below also covers a change that
  // the flush itself might make to the source.
  const SeenFile source = *this->backend_.file(this->sim_, "TARGETS.DAT");

  // The flush is given SIM, though much of the work was in STORE; the lines below check that the
  // files in STORE stand unchanged.
  EXPECT_TRUE(this->files().flush(this->sim_).ok());
  this->expect_copy_of(kept, "TARGETS.DAT", source);
  EXPECT_EQ(this->backend_.file(this->store_, "manifest.new")->bytes, "kept TARGETS.DAT\n");
  ASSERT_TRUE(this->files().replace(this->store_, "manifest.new", "manifest.txt").status.ok());
  EXPECT_TRUE(this->files().flush(this->sim_).ok()) << "once more, with nothing new";
  // Frntline.dat was copied here too, but put_back moved it out again, so one file remains.
  EXPECT_EQ(this->backend_.files_in(kept), std::set<std::string>{"TARGETS.DAT"});
  EXPECT_EQ(this->backend_.files_in(this->store_), std::set<std::string>{"manifest.txt"});
}

// gtest checks this list against the tests defined above and aborts on a test that is not listed
// or a name that has no test. A new test has to be added here as well, and be defined before this
// line.
REGISTER_TYPED_TEST_SUITE_P(FolderWorkContract, FindTellsWhatAnOperandNames,
                            MatchingTakesTheFilesAPatternStandsFor,
                            FilesNamedAreTheFilesACopyToTheNameWritesOver, NamesThatDifferOnlyInLetterCase,
                            KeyIsOneTextForNamesThatDifferOnlyInLetterCase, MakeFolder,
                            WriteTextAndReadItBack, ReadTextOfWhatIsNoReadableFile,
                            WriteTextThatFailsLeavesNothing, AProbeLeavesNothingAndFailsWhereNoFileCanBeMade,
                            CopyIntoCopiesBytesTimeAndReadOnly,
                            PutBackMovesBytesTimeAndReadOnlyOverWhatIsThere, DigestsAndIdentities,
                            CopiesThatFailLeaveNothing,
                            ReplaceRenamesOverTheOtherFile, EntryKindTellsAFileAFolderAndNothing,
                            AStampIsTheSizeAndTimeThatACopyCarries,
                            EraseRemovesAFileAndAMissingOneIsNoFailure, RemoveFolderTakesAnEmptyFolderOnly,
                            FlushAfterTheStoresWork);

// Fixture of the byte read's tests. Names are given relative to the backend's folder and written
// with backslashes, as in "Sub\\None.bin", so a reader on any platform has to take that separator.
template <class Backend>
class ByteReadContract : public ::testing::Test {
 protected:
  void SetUp() override {
    // The length 4 is needed because the second byte is 0; without it the string would end after
    // the first byte.
    backend_.write("Data.bin", std::string("\x41\x00\xFF\x10", 4));
    backend_.write("Empty.bin", "");
    backend_.add_folder("Sub");
  }
  ByteReader& reader() { return backend_.reader(); }
  std::string in_folder(const std::string& name) { return backend_.folder() + name; }
  int read_byte(const std::string& name, long position) {
    return reader().read_byte(in_folder(name), position);
  }

  Backend backend_;
};

TYPED_TEST_SUITE_P(ByteReadContract);

// Position 1 is the first byte. The byte FF reads as 255 and not as -1, so values are unsigned. A
// position past the end, an empty file and an absent file in an existing folder all read as 0,
// which a caller cannot tell from the real 0 byte at position 2.
TYPED_TEST_P(ByteReadContract, ReadsTheByteAtAOneBasedPosition) {
  struct Case {
    std::string name;
    long position;
    int value;
  };
  const Case cases[] = {
      {"Data.bin", 1, 0x41}, {"Data.bin", 2, 0},      {"Data.bin", 3, 255},    {"Data.bin", 4, 0x10},
      {"Data.bin", 5, 0},    {"Data.bin", 100000, 0}, {"Empty.bin", 1, 0},     {"DATA.BIN", 3, 255},
      {"data.Bin", 1, 0x41}, {"Missing.bin", 1, 0},   {"Sub\\None.bin", 2, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(this->read_byte(c.name, c.position), c.value) << c.name << " at " << c.position;
  }
  // Opening a file in a mode that creates it would also read as 0, so the absence of the file is
  // checked separately.
  EXPECT_FALSE(this->reader().file_exists(this->in_folder("Missing.bin"))) << "a read creates no file";
  EXPECT_FALSE(this->reader().file_exists(this->in_folder("Sub\\None.bin"))) << "a read creates no file";
}

// Marks the line between a value of 0 and a fatal error: an absent file reads as 0, but an absent
// folder, or a file used as one, is "Path not found". Reading a folder itself is "Path/File access
// error", in either spelling of its name.
TYPED_TEST_P(ByteReadContract, WhatCannotBeReadIsFatal) {
  struct Case {
    std::string name, message;
  };
  const Case cases[] = {
      {"None\\Data.bin", "Path not found"},
      {"Data.bin\\Data.bin", "Path not found"},
      {"Sub", "Path/File access error"},
      {"SUB", "Path/File access error"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(testing::throws_fatal([&] { this->read_byte(c.name, 1); }, c.message)) << c.name;
  }
}

TYPED_TEST_P(ByteReadContract, FilesAndFoldersExist) {
  // file_exists is true for files alone: a folder gives false, with or without its separator, and
  // an absent folder on the way gives false and no fatal error, unlike read_byte.
  const std::pair<std::string, bool> files[] = {
      {"Data.bin", true}, {"DATA.BIN", true}, {"Empty.bin", true},       {"Missing.bin", false},
      {"Sub", false},     {"Sub\\", false},   {"None\\Data.bin", false},
  };
  for (const auto& [name, exists] : files) {
    EXPECT_EQ(this->reader().file_exists(this->in_folder(name)), exists) << name;
  }
  // Folder texts end with their separator; the empty name stands for the backend's folder itself.
  // A file's name followed by a separator is no folder.
  const std::pair<std::string, bool> folders[] = {
      {"", true},        {"Sub\\", true},       {"SUB\\", true},
      {"None\\", false}, {"Data.bin\\", false}, {"Sub\\None\\", false},
  };
  for (const auto& [name, exists] : folders) {
    EXPECT_EQ(this->reader().folder_exists(this->in_folder(name)), exists) << name;
  }
}

// A read after a command line sees the file as it is then: the line may
// have written over it or erased it.
TYPED_TEST_P(ByteReadContract, EachReadSeesTheFileAsItIsThen) {
  // Has the reader read the file once, so that one which keeps what it read holds the old bytes
  // when the file changes.
  EXPECT_EQ(this->read_byte("Data.bin", 1), 0x41);
  // Has to be called before a read that should see a change. A reader that answers from kept bytes
  // may still give 0x41 without it.
  this->backend_.line_runs();
  this->backend_.write("Data.bin", "Z");
  EXPECT_EQ(this->read_byte("Data.bin", 1), 'Z');
  // The file had 255 at this position and is now one byte long, so an old length or old bytes
  // would show here.
  EXPECT_EQ(this->read_byte("Data.bin", 3), 0) << "past the new end";
  this->backend_.line_runs();
  this->backend_.remove("Data.bin");
  // After the erase the file counts as absent and reads as 0, with no fatal error, because its
  // folder is still there.
  EXPECT_EQ(this->read_byte("Data.bin", 1), 0);
}

// As for the folder work, a test of this suite runs only if it is named here.
REGISTER_TYPED_TEST_SUITE_P(ByteReadContract, ReadsTheByteAtAOneBasedPosition, WhatCannotBeReadIsFatal,
                            FilesAndFoldersExist, EachReadSeesTheFileAsItIsThen);

}  // namespace korvale::contract
