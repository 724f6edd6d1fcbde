/*
 * Runs COPY and ERASE lines on real files in a scratch folder and checks three things after them:
 * the status, the messages, and what the folders then hold. A base fixture turns a source,
 * destination or pattern into a command, gives it to a new interpreter and gathers the messages;
 * two fixtures built on it lay out the files for copying and for erasing. Most tests run a table
 * of cases through the same checks, so files that one case changes are put back before the next.
 * The tests on unreadable files and locked folders are skipped for root, whom permissions do not
 * stop.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "commands/interpreter_posix.h"
#include "commands/line_effects.h"
#include "names/name_lookup_posix.h"
#include "files/atomic_replace.h"
#include "names/name_cache_posix.h"
#include "support/file_size_limit.h"
#include "support/scratch_folder.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScratchFolder;
using testing::write_file;
using Names = std::set<std::string>;

// Gives the names as the disk spells them, folders included, without going into subfolders. A set
// makes the comparison independent of the order in which the folder is read.
Names names_in(const fs::path& folder) {
  Names names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class BuiltinTest : public ::testing::Test {
 public:
  // The environment belongs to the whole process, so a prefix set by one test would otherwise
  // still be there for the next.
  void TearDown() override { unsetenv("WINEPREFIX"); }

  const fs::path& root() const { return scratch_.path(); }
  /// A name in the scratch folder as a command line writes it.
  std::string dos(std::string_view relative) const { return scratch_.dos(relative); }
  /// An empty folder of the scratch folder, made afresh.
  fs::path fresh_folder(const std::string& relative) const {
    // Removing a folder that does not exist is no error, so this also serves for one that was not
    // there before.
    fs::remove_all(root() / relative);
    fs::create_directories(root() / relative);
    return root() / relative;
  }

  // Each command starts with names read afresh, as a run's first command
  // does, since the tests change the folders between commands.
  int copy(const std::string& source, const std::string& destination) {
    return run(copy_command(source, destination));
  }
  int erase(const std::string& pattern) { return run(erase_command(pattern)); }
  int run(const Command& command) {
    said.clear();
    FolderNameCache names;
    return run(command, names);
  }
  // Takes the caller's cache, so that several lines can share one as the lines of a run do. The
  // interpreter itself lasts for this one command.
  int run(const Command& command, FolderNameCache& names) {
    said.clear();
    const std::unique_ptr<Interpreter> builtin =
        make_posix_builtin(names, [this](std::string_view message) { said.emplace_back(message); });
    return builtin->execute(command);
  }

  // What the last command said, one entry for each message. Every run empties it first, so a check
  // made after several commands speaks for the last of them.
  std::vector<std::string> said;

 private:
  ScratchFolder scratch_;
};

// The members are public because expect_old_file_kept, a free function, calls eaw, dos and root on
// the test.
class CopyTest : public BuiltinTest {
 public:
  // Common has two files in mixed letter case and a subfolder, whose file a copy of the folder
  // must leave alone. Old.dat stands in the destination to show that a line touches only what it
  // names.
  void SetUp() override {
    write_file(root() / "KOR" / "Common" / "A.dat", "a");
    write_file(root() / "KOR" / "Common" / "b.TXT", "b");
    write_file(root() / "KOR" / "Common" / "Sub" / "inner.dat", "inner");
    write_file(root() / "KOR" / "Dnames.str", "names");
    write_file(root() / "EAW" / "Old.dat", "old");
  }
  Names eaw() const { return names_in(root() / "EAW"); }
};

TEST_F(CopyTest, EveryFileOfAFolderKeepsItsName) {
  const testing::CurrentFolder current(root() / "KOR");
  // All six lines mean the same copy. They vary the wildcard, a bare folder name, a closing
  // backslash, the kind of slash, the letter case, and paths relative to KOR, from which "..\\EAW"
  // is the folder next door.
  const std::pair<std::string, std::string> cases[] = {
      {dos("KOR\\Common\\*.*"), dos("EAW")},
      {dos("KOR/Common/*.*"), dos("EAW\\*.*")},
      {dos("kor\\common"), dos("EAW\\")},
      {dos("KOR\\Common\\"), dos("eaw")},
      {"Common\\*.*", "..\\EAW"},
      {"COMMON\\*.*", "../eaw/*.*"},
  };
  for (const auto& [source, destination] : cases) {
    SCOPED_TRACE(source + " to " + destination);
    // This takes away Old.dat as well, so the two copied files are all that may be found below.
    fresh_folder("EAW");
    EXPECT_EQ(copy(source, destination), 0);
    EXPECT_TRUE(said.empty());
    EXPECT_EQ(eaw(), (Names{"A.dat", "b.TXT"}));
    EXPECT_EQ(read_file(root() / "EAW" / "b.TXT"), "b");
  }
}

// The folder texts a player may write in ListOR.fil for the simulator folder
// when the add-on lives inside it: "." and ".." name folders, so a COPY of
// several files to ".." (the line's form of "..\\") copies into that folder.
TEST_F(CopyTest, DotAndDotDotNameFolders) {
  fs::create_directories(root() / "EAW" / "ADD" / "Deep");
  struct Case {
    fs::path current;
    std::string source;
    std::string destination;
  };
  // The destination is EAW in every case. From EAW/ADD/Deep, "..\\.." climbs through ADD to EAW,
  // while "..\\..\\..\\EAW" climbs one folder further to the root and comes down again.
  const Case cases[] = {
      {root() / "EAW" / "ADD", dos("KOR\\Common\\*.*"), ".."},
      {root() / "EAW" / "ADD", dos("KOR\\Common"), "..\\"},
      {root() / "EAW", dos("KOR\\Common\\*.*"), "."},
      {root() / "EAW" / "ADD" / "Deep", dos("KOR\\Common\\*.*"), "..\\.."},
      {root() / "EAW" / "ADD" / "Deep", dos("KOR\\Common\\*.*"), "..\\..\\..\\EAW"},
      {root() / "KOR", "Common\\*.*", dos("EAW\\ADD\\..")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current.string() + ": " + c.source + " to " + c.destination);
    // Only Deep is made afresh here; ADD and Old.dat stay, so the files copied by the case before
    // are removed one by one. It comes before the current folder is set, because Deep is itself
    // the current folder in two of the cases.
    fresh_folder("EAW/ADD/Deep");
    for (const char* name : {"A.dat", "b.TXT"}) fs::remove(root() / "EAW" / name);
    const testing::CurrentFolder current(c.current);
    EXPECT_EQ(copy(c.source, c.destination), 0);
    EXPECT_TRUE(said.empty()) << said.front();
    EXPECT_EQ(eaw(), (Names{"A.dat", "ADD", "Old.dat", "b.TXT"}));
    EXPECT_EQ(read_file(root() / "EAW" / "A.dat"), "a");
  }
  const testing::CurrentFolder current(root() / "EAW" / "ADD");
  EXPECT_EQ(copy(dos("KOR\\Dnames.str"), ".."), 0) << "one file into the folder, under its own name";
  EXPECT_EQ(read_file(root() / "EAW" / "Dnames.str"), "names");
}

TEST_F(CopyTest, SingleFileTakesTheDestinationName) {
  EXPECT_EQ(copy(dos("KOR\\dnames.STR"), dos("EAW\\Names.str")), 0);
  // A pattern that matches a single file counts as one file, so the destination may be a new name:
  // A*.* finds only A.dat, which becomes One.dat. With several matches the same form is refused.
  EXPECT_EQ(copy(dos("KOR\\Common\\A*.*"), dos("Eaw\\One.dat")), 0);
  EXPECT_TRUE(said.empty());
  EXPECT_EQ(eaw(), (Names{"Names.str", "Old.dat", "One.dat"}));
  EXPECT_EQ(read_file(root() / "EAW" / "Names.str"), "names");
  EXPECT_EQ(read_file(root() / "EAW" / "One.dat"), "a");
}

TEST_F(CopyTest, ReplacesAFileWhoseNameDiffersInCase) {
  write_file(root() / "KOR" / "Frntline.dat", "new bytes");
  // A folder, a full name and a wildcard must all find the file already there. The name on disk
  // keeps its old spelling, FRNTLINE.DAT, rather than taking that of the source or of the line.
  for (const std::string& destination : {dos("EAW"), dos("EAW\\frntline.DAT"), dos("EAW\\*.*")}) {
    SCOPED_TRACE(destination);
    // Written again for each destination, since the round before left the new bytes in it. The
    // mode 0640 is set by hand so that the check can tell the replaced file's permissions from
    // those a new file would get.
    write_file(root() / "EAW" / "FRNTLINE.DAT", "old");
    fs::permissions(root() / "EAW" / "FRNTLINE.DAT", fs::perms(0640));
    EXPECT_EQ(copy(dos("KOR\\Frntline.dat"), destination), 0);
    EXPECT_EQ(eaw(), (Names{"FRNTLINE.DAT", "Old.dat"}));
    EXPECT_EQ(read_file(root() / "EAW" / "FRNTLINE.DAT"), "new bytes");
    EXPECT_EQ(fs::status(root() / "EAW" / "FRNTLINE.DAT").permissions(), fs::perms(0640));
  }
}

// The commands tell the run's name cache of every file they add or remove, so
// that the later lines and the keep see the folder as it now is without
// reading it again.
TEST_F(CopyTest, TheNameCacheHearsOfEveryFileTheLinesAddOrRemove) {
  FolderNameCache names;
  // The x names no file that has to exist; the call gives the folder in front of it, in the form
  // that is_file and is_absent take.
  const std::string eaw = names.find_folder(dos("EAW\\x")).value();
  // Establishes that the cache knows the file before the erase, so that its absence afterwards is
  // the work of the line.
  ASSERT_TRUE(names.is_file(eaw, "Old.dat"));
  EXPECT_EQ(run(erase_command(dos("EAW\\old.DAT")), names), 0);
  EXPECT_TRUE(names.is_absent(eaw, "Old.dat"));
  EXPECT_EQ(run(copy_command(dos("KOR\\Dnames.str"), dos("EAW")), names), 0);
  EXPECT_TRUE(names.is_file(eaw, "Dnames.str"));
  // A file gone since the folder was read counts as erased, and leaves the names.
  fs::remove(root() / "EAW" / "Dnames.str");
  EXPECT_EQ(run(erase_command(dos("EAW\\Dnames.str")), names), 0);
  EXPECT_TRUE(said.empty());
  EXPECT_TRUE(names.is_absent(eaw, "Dnames.str"));
  // The checks above ask the cache; this one asks the disk, and the two must agree.
  EXPECT_TRUE(fs::is_empty(root() / "EAW"));
}

// A line run with the effects its caller worked out carries out those
// effects and no others: a file added to the folder since is not copied, as
// the keep, which worked them out, kept nothing for it.
TEST_F(CopyTest, APlannedLineCarriesOutTheEffectsItWasGiven) {
  FolderNameCache names;
  const std::unique_ptr<NameLookup> lookup = make_posix_name_lookup(names);
  const Command line = copy_command(dos("KOR\\Common\\*.*"), dos("EAW"));
  const LineEffects effects = line_effects(line, *lookup);
  // A.dat and b.TXT make two copies; the folder Sub matches *.* too but is no file.
  ASSERT_EQ(effects.copies.size(), 2u);
  // Late.dat fits the pattern of the line but is not in the effects, so it must not turn up in
  // EAW.
  write_file(root() / "KOR" / "Common" / "Late.dat", "late");
  const std::unique_ptr<Interpreter> builtin = make_posix_builtin(names, [](std::string_view) {});
  EXPECT_EQ(builtin->execute_planned(line, effects), 0);
  EXPECT_EQ(eaw(), (Names{"A.dat", "Old.dat", "b.TXT"}));
  EXPECT_EQ(read_file(root() / "EAW" / "A.dat"), "a");
}

TEST_F(CopyTest, KeepsEveryByteAndTheModificationTime) {
  // 1000 rounds of all 256 byte values give 256000 bytes, among them zeros, line ends and other
  // control characters that a copy treating the file as text could change or stop at.
  std::string bytes;
  for (int round = 0; round < 1000; ++round) {
    for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
  }
  const fs::path source = root() / "KOR" / "All.bin";
  write_file(source, bytes);
  // The first entry is the access time and the second the modification time, which is the one
  // compared. Its nanoseconds are not zero, so a copy that kept only whole seconds would fail.
  const timespec times[2] = {{1000000000, 0}, {981173106, 123456789}};
  ASSERT_EQ(utimensat(AT_FDCWD, source.c_str(), times, 0), 0);

  EXPECT_EQ(copy(dos("KOR\\All.bin"), dos("EAW")), 0);
  EXPECT_EQ(read_file(root() / "EAW" / "All.bin"), bytes);
  struct stat copied {};
  ASSERT_EQ(stat((root() / "EAW" / "All.bin").c_str(), &copied), 0);
  EXPECT_EQ(copied.st_mtim.tv_sec, times[1].tv_sec);
  EXPECT_EQ(copied.st_mtim.tv_nsec, times[1].tv_nsec);
}

TEST_F(CopyTest, NamesWithBlanks) {
  write_file(root() / "KOR" / "My Skins" / "P 38.bmp", "skin");
  fs::create_directory(root() / "EAW" / "Skin Folder");
  EXPECT_EQ(copy(dos("KOR\\My Skins\\P 38.bmp"), dos("EAW\\Skin Folder")), 0);
  // This copies the same file over the one just made, with the folder written in another letter
  // case, so Skin Folder still ends with a single name.
  EXPECT_EQ(copy(dos("KOR\\My Skins\\*.*"), dos("EAW\\skin folder\\*.*")), 0);
  EXPECT_EQ(copy(dos("KOR\\My Skins\\p 38.BMP"), dos("EAW\\P 38 copy.bmp")), 0);
  EXPECT_TRUE(said.empty());
  EXPECT_EQ(names_in(root() / "EAW" / "Skin Folder"), Names{"P 38.bmp"});
  EXPECT_EQ(read_file(root() / "EAW" / "P 38 copy.bmp"), "skin");
}

TEST_F(CopyTest, FailuresSayOneLineAndChangeNothing) {
  struct Case {
    std::string source;
    std::string destination;
    std::string message;
  };
  // Each message quotes the side of the line that is at fault, as the line wrote it. Copying onto
  // itself is noticed even when the letter case differs. In the last case the two control
  // characters are each shown as a question mark, while the printable "[2J" after them stays.
  const Case cases[] = {
      {dos("KOR\\Nope.dat"), dos("EAW"), "File not found - " + dos("KOR\\Nope.dat")},
      {dos("KOR\\Common\\*.zzz"), dos("EAW"), "File not found - " + dos("KOR\\Common\\*.zzz")},
      {dos("KOR\\Nope\\*.*"), dos("EAW"), "Path not found - " + dos("KOR\\Nope\\*.*")},
      {dos("KOR\\Nope\\x.dat"), dos("EAW"), "Path not found - " + dos("KOR\\Nope\\x.dat")},
      {dos("KOR\\Dnames.str"), dos("Nope\\x.str"), "Path not found - " + dos("Nope\\x.str")},
      {dos("KOR\\Common\\*.*"), dos("Nope\\*.*"), "Path not found - " + dos("Nope\\*.*")},
      {dos("KOR\\Common\\*.*"), dos("EAW\\All.dat"),
       "Cannot copy several files into one file - " + dos("EAW\\All.dat")},
      {dos("EAW\\Old.dat"), dos("EAW"), "File cannot be copied onto itself - " + dos("EAW\\Old.dat")},
      {dos("EAW\\old.DAT"), dos("EAW\\OLD.dat"),
       "File cannot be copied onto itself - " + dos("EAW\\old.DAT")},
      {dos("EAW\\*.*"), dos("eaw\\*.*"), "File cannot be copied onto itself - " + dos("EAW\\*.*")},
      {dos("KOR\\a\x07\x1b[2Jb"), dos("EAW"), "File not found - " + dos("KOR\\a??[2Jb")},
  };
  // The names in the root are compared too, so a destination folder that does not exist must not
  // be created by the failed line.
  const Names before = names_in(root());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source + " to " + c.destination);
    EXPECT_EQ(copy(c.source, c.destination), 1);
    EXPECT_EQ(said, std::vector<std::string>{c.message});
    EXPECT_EQ(eaw(), Names{"Old.dat"});
    EXPECT_EQ(read_file(root() / "EAW" / "Old.dat"), "old");
    EXPECT_EQ(names_in(root()), before);
  }
}

TEST_F(CopyTest, AFileThatFailsDoesNotStopTheOthers) {
  write_file(root() / "KOR" / "Common" / "c\xC3\xA9.dat", "c");  // "cé.dat"
  // The two names differ only in the case of a letter outside ASCII, so the copy finds this folder
  // in the place of its destination and fails with EISDIR.
  fs::create_directory(root() / "EAW" / "C\xC3\x89.DAT");        // "CÉ.DAT", a folder
  EXPECT_EQ(copy(dos("KOR\\Common\\*.*"), dos("EAW")), 1);
  // The file name is UTF-8 on disk, C3 A9 for the accented letter, but the message gives that
  // letter as the single byte E9.
  EXPECT_EQ(said, std::vector<std::string>{"Cannot copy " + dos("KOR\\Common\\c\xE9.dat") + ": " +
                                           std::strerror(EISDIR)});
  // A.dat and b.TXT arrive although the third file failed.
  EXPECT_EQ(eaw(), (Names{"A.dat", "b.TXT", "C\xC3\x89.DAT", "Old.dat"}));
  EXPECT_TRUE(fs::is_empty(root() / "EAW" / "C\xC3\x89.DAT"));
}

/// A failed copy of KOR\Old.dat over EAW\Old.dat: one line with the
/// reason, and the old file as it was, with nothing left beside it.
void expect_old_file_kept(const CopyTest& test, const std::vector<std::string>& said, int error) {
  EXPECT_EQ(said, std::vector<std::string>{"Cannot copy " + test.dos("KOR\\Old.dat") + ": " +
                                           std::strerror(error)});
  EXPECT_EQ(test.eaw(), Names{"Old.dat"});
  EXPECT_EQ(read_file(test.root() / "EAW" / "Old.dat"), "old");
}

// A file is written whole under a temporary name and renamed over the old
// one: a copy that fails half-way (a full disk, here a size limit) is
// reported, the old file stays as it was, and nothing is left beside it.
TEST_F(CopyTest, AnErrorMidCopyLeavesTheOldFileWhole) {
  // The source is 1 MiB and the limit 64 KiB, so the copy breaks off after a part has been
  // written. The source has to be written before the limit is set, or it would itself be cut
  // short.
  write_file(root() / "KOR" / "Old.dat", std::string(1 << 20, 'n'));
  const testing::FileSizeLimit limit(1 << 16);
  // The first copy has no old file to replace and must leave no New.dat behind; the second would
  // replace Old.dat, which must keep its bytes.
  EXPECT_EQ(copy(dos("KOR\\Old.dat"), dos("EAW\\New.dat")), 1);
  expect_old_file_kept(*this, said, EFBIG);
  EXPECT_EQ(copy(dos("KOR\\Old.dat"), dos("EAW")), 1);
  expect_old_file_kept(*this, said, EFBIG);
}

TEST_F(CopyTest, LinksAsDestinationAreReplacedAndWhatTheyNameKeepsItsBytes) {
  write_file(root() / "KOR" / "Frntli01.dat", "day one");
  write_file(root() / "KOR" / "Frntli03.dat", "day three");
  write_file(root() / "Elsewhere.dat", "not the simulator's");
  // Writing into Frntline.dat in place would change Frntli01.dat, which shares its content through
  // the hard link, and writing through the symbolic link would change Elsewhere.dat. Both keep
  // their bytes only if the directory entry is replaced by a new file.
  fs::create_hard_link(root() / "KOR" / "Frntli01.dat", root() / "EAW" / "Frntline.dat");
  fs::create_symlink(root() / "Elsewhere.dat", root() / "EAW" / "Targets.dat");
  EXPECT_EQ(copy(dos("KOR\\Frntli03.dat"), dos("EAW\\Frntline.dat")), 0);
  EXPECT_EQ(copy(dos("KOR\\Frntli03.dat"), dos("EAW\\Targets.dat")), 0);
  EXPECT_EQ(read_file(root() / "EAW" / "Frntline.dat"), "day three");
  EXPECT_EQ(read_file(root() / "KOR" / "Frntli01.dat"), "day one");
  EXPECT_FALSE(fs::is_symlink(root() / "EAW" / "Targets.dat"));
  EXPECT_EQ(read_file(root() / "EAW" / "Targets.dat"), "day three");
  EXPECT_EQ(read_file(root() / "Elsewhere.dat"), "not the simulator's");
  EXPECT_EQ(eaw(), (Names{"Frntline.dat", "Old.dat", "Targets.dat"}));
}

// A signal that ends the program during a copy finds the old file whole and
// takes the temporary file away with it.
TEST_F(CopyTest, ASignalDuringACopyLeavesTheOldFileAndNoTemporaryFile) {
  // 32 MiB make a copy last long enough for the signal to have a good chance of landing inside
  // one.
  const std::string big(std::size_t{32} << 20, 'b');
  write_file(root() / "KOR" / "Big.dat", big);
  for (int round = 0; round < 5; ++round) {
    // The old file is put back for each round; its 3 bytes tell it from a finished copy.
    write_file(root() / "EAW" / "Big.dat", "old");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0; i < 1000; ++i) copy(dos("KOR\\Big.dat"), dos("EAW"));
      // Leaves without exit handlers or destructors, so the child does not go on with the parent's
      // test or clear up what the parent still uses.
      _exit(0);
    }
    // Waits 20, 35, 50, 65 and 80 milliseconds in the five rounds, so that the signal falls at
    // different points of the copying.
    usleep(20000 + 15000 * round);
    kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must have died of the signal itself: an exit code, from a handler that cleans up
    // and then exits or from a loop that ran out, fails here.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(eaw(), (Names{"Big.dat", "Old.dat"})) << "round " << round;
    const std::uintmax_t size = fs::file_size(root() / "EAW" / "Big.dat");
    // Either the 3 old bytes or all 33554432 new ones; a size in between would be a copy seen
    // half-way.
    EXPECT_TRUE(size == 3 || size == big.size()) << size;
  }
}

TEST_F(CopyTest, ShorterFileReplacesALongerOneWhole) {
  write_file(root() / "KOR" / "Old.dat", "new");
  // The destination gets the lower-case spelling instead, so that the copy must find it across
  // letter case and keep its name.
  fs::remove(root() / "EAW" / "Old.dat");
  // 100 bytes give way to 3; a copy written over the old bytes without cutting the file would
  // leave 97 of them at the end.
  write_file(root() / "EAW" / "old.dat", std::string(100, 'x'));
  EXPECT_EQ(copy(dos("KOR\\Old.dat"), dos("EAW")), 0);
  EXPECT_EQ(eaw(), Names{"old.dat"});
  EXPECT_EQ(read_file(root() / "EAW" / "old.dat"), "new");
}

TEST_F(CopyTest, AnUnreadableSourceLeavesTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file; run as another user to try an unreadable one";
  write_file(root() / "KOR" / "Old.dat", "new");
  // With no permissions at all the source cannot be opened, so the copy fails with EACCES before
  // the old file is touched.
  fs::permissions(root() / "KOR" / "Old.dat", fs::perms::none);
  EXPECT_EQ(copy(dos("KOR\\Old.dat"), dos("EAW\\old.dat")), 1);
  expect_old_file_kept(*this, said, EACCES);
}

TEST_F(BuiltinTest, DriveLettersAreWineDriveFolders) {
  write_file(root() / "drive_c" / "KOR" / "Common" / "A.dat", "a");
  fs::create_directories(root() / "drive_c" / "EAW");
  fs::create_directories(root() / "prefix" / "dosdevices");
  // The link is relative to the folder it stands in: from prefix/dosdevices, two steps up reach
  // the root and then drive_c. Drive C therefore leads to files outside the prefix.
  fs::create_directory_symlink("../../drive_c", root() / "prefix" / "dosdevices" / "c:");
  setenv("WINEPREFIX", (root() / "prefix").c_str(), 1);

  EXPECT_EQ(copy("C:\\KOR\\Common\\*.*", "c:\\eaw"), 0);
  EXPECT_EQ(names_in(root() / "drive_c" / "EAW"), Names{"A.dat"});
  // The prefix has no link for drive D, so the path is not found, and the message keeps the
  // destination as it was written.
  EXPECT_EQ(copy("C:\\KOR\\Common\\A.dat", "D:\\EAW"), 1);
  EXPECT_EQ(said, std::vector<std::string>{"Path not found - D:\\EAW"});
  EXPECT_EQ(erase("C:\\EAW\\a.*"), 0);
  EXPECT_TRUE(said.empty());
  EXPECT_TRUE(fs::is_empty(root() / "drive_c" / "EAW"));
}

class EraseTest : public BuiltinTest {
 protected:
  void SetUp() override {
    write_files();
    write_file(root() / "EAW" / "d.flt" / "inner.flt", "inner");
  }
  // Also puts back what a case erased. Each file holds its own name, and d.flt is left out because
  // SetUp made it a folder by writing inner.flt into it.
  void write_files() const {
    for (const std::string& name : all_) {
      if (name != "d.flt") write_file(root() / "EAW" / name, name);
    }
  }
  /// Mixed-case files, and the folder "d.flt".
  const Names all_ = {"P51.TPC",      "p38.tpc",    "Pz.TPCX",      "AP1.TPC",      "a.flt",
                      "B.FLT",        "c.flt.bak",  "TargDunk.dat", "DUNKtarg.dat", "Dunk",
                      "Outside1.mpc", "OUTSID.MPC", "Outsi.mpc",    "d.flt"};
};

TEST_F(EraseTest, DeletesTheMatchingFilesOnly) {
  struct Case {
    std::string pattern;
    Names erased;
  };
  // The names left standing matter as much as those erased. P*.TPC must spare Pz.TPCX and AP1.TPC,
  // and *.flt must spare c.flt.bak and the folder d.flt. *Dunk.* takes Dunk, which has no dot at
  // all, but not DUNKtarg.dat.
  const Case cases[] = {
      {"P*.TPC", {"P51.TPC", "p38.tpc"}},    {"*.flt", {"a.flt", "B.FLT"}},
      {"*Dunk.*", {"TargDunk.dat", "Dunk"}}, {"Outsid*.mpc", {"Outside1.mpc", "OUTSID.MPC"}},
      {"targdunk.DAT", {"TargDunk.dat"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    write_files();
    EXPECT_EQ(erase(dos("EAW\\" + c.pattern)), 0);
    EXPECT_TRUE(said.empty());
    Names left = all_;
    for (const std::string& name : c.erased) left.erase(name);
    EXPECT_EQ(names_in(root() / "EAW"), left);
  }
  EXPECT_EQ(names_in(root() / "EAW" / "d.flt"), Names{"inner.flt"});
}

TEST_F(EraseTest, APlainNameErasesEveryLetterCaseTwin) {
  write_file(root() / "EAW" / "MainB.pic", "1");
  write_file(root() / "EAW" / "mainb.PIC", "2");
  write_file(root() / "EAW" / "MAINB.PIC.bak", "3");
  EXPECT_EQ(erase(dos("EAW\\MainB.pic")), 0);
  EXPECT_TRUE(said.empty());
  // Counts both spellings together, as neither may be left. The .bak file stays because a plain
  // name has to match the whole name and not just its beginning.
  EXPECT_EQ(names_in(root() / "EAW").count("MainB.pic") + names_in(root() / "EAW").count("mainb.PIC"), 0u);
  EXPECT_TRUE(fs::exists(root() / "EAW" / "MAINB.PIC.bak"));
}

TEST_F(EraseTest, AFileThatCannotBeErasedIsAFailure) {
  if (geteuid() == 0) GTEST_SKIP() << "root erases in any folder; run as another user to try a locked one";
  // Without write permission on the folder its names can still be read and matched, but no file
  // can be removed from it. The failure thus comes from the erasing and not from the lookup.
  fs::permissions(root() / "EAW", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(erase(dos("EAW\\P*.TPC")), 1);
  // One message for each file: the failure on P51.TPC does not keep p38.tpc from being tried.
  EXPECT_EQ(said,
            (std::vector<std::string>{"Cannot erase " + dos("EAW\\P51.TPC") + ": " + std::strerror(EACCES),
                                      "Cannot erase " + dos("EAW\\p38.tpc") + ": " + std::strerror(EACCES)}));
  // Write permission is given back so that the files in the folder can be removed again after the
  // test.
  fs::permissions(root() / "EAW", fs::perms::owner_all);
  EXPECT_EQ(names_in(root() / "EAW"), all_);
}

TEST_F(EraseTest, NothingToErase) {
  struct Case {
    std::string pattern;
    std::string message;
    int status;
  };
  // Finding no file in a folder that exists is told but is no failure for ERASE, unlike for COPY.
  // A missing folder is one, and so is a plain name that belongs to a folder: D.FLT gives EISDIR,
  // whereas the pattern *.flt passes over the same folder in silence.
  const Case cases[] = {
      {dos("EAW\\*.zzz"), "File not found - " + dos("EAW\\*.zzz"), 0},
      {dos("EAW\\Nope.dat"), "File not found - " + dos("EAW\\Nope.dat"), 0},
      {dos("EAW\\D.FLT"), "Cannot erase " + dos("EAW\\D.FLT") + ": " + std::strerror(EISDIR), 1},
      {dos("EAW\\Nope\\*.*"), "Path not found - " + dos("EAW\\Nope\\*.*"), 1},
      {dos("Nope\\x.dat"), "Path not found - " + dos("Nope\\x.dat"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(erase(c.pattern), c.status);
    EXPECT_EQ(said, std::vector<std::string>{c.message});
    EXPECT_EQ(names_in(root() / "EAW"), all_);
    EXPECT_EQ(names_in(root() / "EAW" / "d.flt"), Names{"inner.flt"});
  }
}

}  // namespace
}  // namespace korvale
