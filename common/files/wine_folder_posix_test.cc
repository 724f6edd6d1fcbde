/*
 * Checks how a folder with a drive letter maps into the Wine prefix on POSIX, and what the reader
 * says when no prefix can be worked out. Environment variables choose the prefix, so the tests set
 * them through a scoped guard before building the name cache and the reader, and the guards put
 * the old values back when they leave scope.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "files/byte_read_posix.h"
#include "names/name_cache_posix.h"
#include "support/expect_fatal.h"

namespace korvale {
namespace {

/// Sets an environment variable (or unsets it, for std::nullopt) for the
/// life of the object.
class ScopedEnv {
 public:
  // The old value is copied into old_ before the variable changes, because setenv() or unsetenv()
  // may invalidate the pointer getenv() returned. The name is kept as a bare pointer and must
  // outlive the object.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(WineFolder, ADriveLetterNamesTheWineFolderItWasLookedFor) {
  struct Case {
    std::optional<std::string> prefix, home;
    const char* folder;
    const char* rows;
  };
  // An empty WINEPREFIX counts as unset and falls back to HOME. The drive letter comes out in
  // lower case and the trailing separator goes, so "C:\EAW\" ends in "dosdevices/c:/EAW". Folders
  // without a drive letter give an empty text.
  const Case cases[] = {
      {"/opt/wine", "/home/me", "C:\\EAW\\",
       "It was looked for in /opt/wine/dosdevices/c:/EAW\n(WINEPREFIX chooses the Wine prefix, now /opt/wine)."},
      {std::nullopt, "/home/me", "d:\\Jeux\\EAW",
       "It was looked for in /home/me/.wine/dosdevices/d:/Jeux/EAW\n"
       "(WINEPREFIX chooses the Wine prefix, now /home/me/.wine)."},
      {"", "/home/me", "C:/EAW/", "It was looked for in /home/me/.wine/dosdevices/c:/EAW\n"
                                   "(WINEPREFIX chooses the Wine prefix, now /home/me/.wine)."},
      {"/opt/wine", "/home/me", "/home/me/eaw/", ""},
      {"/opt/wine", "/home/me", "EAW\\", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const ScopedEnv prefix("WINEPREFIX", c.prefix);
    const ScopedEnv home("HOME", c.home);
    FolderNameCache names;
    PosixByteReader reader(names);
    EXPECT_EQ(reader.where_looked_for(c.folder), c.rows);
  }
}

TEST(WineFolder, WithoutWinePrefixOrHomeADriveLetterIsAClearError) {
  const ScopedEnv prefix("WINEPREFIX", std::nullopt);
  const ScopedEnv home("HOME", std::nullopt);
  FolderNameCache names;
  PosixByteReader reader(names);
  EXPECT_TRUE(testing::throws_fatal([&] { reader.where_looked_for("C:\\EAW\\"); },
                                    "Neither WINEPREFIX nor HOME is set",
                                    "A folder with a drive letter is found in the Wine prefix: set one of them."));
  // A path without a drive letter needs no prefix, so it raises no error even with both variables
  // unset.
  EXPECT_EQ(reader.where_looked_for("/home/me/eaw/"), "");
  EXPECT_TRUE(testing::throws_fatal([&] { names.find("C:\\EAW\\Frntline.dat"); },
                                    "Neither WINEPREFIX nor HOME is set",
                                    "A folder with a drive letter is found in the Wine prefix: set one of them."));
}

}  // namespace
}  // namespace korvale
