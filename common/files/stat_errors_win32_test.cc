// What each look at a name of the keep and the byte read makes of the
// system's errors, on real folders (under Wine when built with MinGW-w64):
// only "no such file" and "no such path" read as missing; a name the file
// system refuses stops the run, naming the file or folder and the system's
// reason.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "base/utf8_win32.h"
#include "files/system_files_win32.h"
#include "support/expect_fatal.h"
#include "support/scratch_folder.h"

namespace korvale {
namespace {

using testing::throws_fatal;

class Win32StatErrors : public ::testing::Test {
 protected:
  Win32StatErrors() { testing::write_file(scratch_.path() / "EAW" / "FRNTLINE.DAT", "x"); }

  /// `form` with its "@" replaced by `name`, under the scratch folder.
  std::string path(std::string_view form, std::string_view name) const {
    std::string text = scratch_.dos(form);
    return text.replace(text.find('@'), 1, name);
  }

  testing::ScratchFolder scratch_;

 public:
  std::unique_ptr<NameLookup> names = make_win32_name_lookup();
  std::unique_ptr<ByteReader> bytes = make_win32_byte_reader();
};

TEST_F(Win32StatErrors, OnlyNoSuchFileOrPathReadsAsMissing) {
  struct Look {
    const char* name;
    /// What is looked at, "@" standing for the name of a file or a folder,
    /// as `what` says; what the message of an error names.
    const char* form;
    const char* named;
    const char* what;
    /// The look; true when it found something.
    std::function<bool(Win32StatErrors&, const std::string&)> look;
  };
  const Look looks[] = {
      {"a name an operand names", "EAW\\@", "EAW\\@", "file",
       [](Win32StatErrors& t, const std::string& p) { return t.names->find(p).exists; }},
      {"the folder that holds the name", "@\\FRNTLINE.DAT", "@\\", "folder",
       [](Win32StatErrors& t, const std::string& p) {
         return t.names->find(p).kind != FoundOperand::Kind::missing;
       }},
      {"the folder that holds a pattern", "@\\*.DAT", "@\\", "folder",
       [](Win32StatErrors& t, const std::string& p) {
         return t.names->find(p).kind != FoundOperand::Kind::missing;
       }},
      {"a folder an operand names", "@\\", "@\\", "folder",
       [](Win32StatErrors& t, const std::string& p) {
         return t.names->find(p).kind == FoundOperand::Kind::folder;
       }},
      {"the files a pattern matches", "@", "@", "folder",
       [](Win32StatErrors& t, const std::string& p) { return !t.names->matching(p, "*.dat").empty(); }},
      {"the files a COPY writes over", "@", "@", "folder",
       [](Win32StatErrors& t, const std::string& p) {
         const std::string name = "FRNTLINE.DAT";
         return !t.names->files_named(p, {&name, 1}).front().empty();
       }},
      {"whether the byte read finds a file", "EAW\\@", "EAW\\@", "file",
       [](Win32StatErrors& t, const std::string& p) { return t.bytes->file_exists(p); }},
      {"the size of a file the byte read tells", "EAW\\@", "EAW\\@", "file",
       [](Win32StatErrors& t, const std::string& p) { return t.bytes->file_size(p).has_value(); }},
      {"whether the byte read finds a folder", "@\\", "@\\", "folder",
       [](Win32StatErrors& t, const std::string& p) { return t.bytes->folder_exists(p); }},
  };
  for (const Look& look : looks) {
    SCOPED_TRACE(look.name);
    const bool of_file = std::string_view(look.what) == "file";
    const std::string there = of_file ? "FRNTLINE.DAT" : "EAW";
    EXPECT_TRUE(look.look(*this, path(look.form, there))) << "it is there";
    bool found = true;
    EXPECT_NO_THROW(found = look.look(*this, path(look.form, "none")));
    EXPECT_FALSE(found) << "no such file or path is a missing one";
    // "|" is no character of a Windows name: the system refuses the name.
    const std::string refused = of_file ? "A|B.DAT" : "A|B";
    EXPECT_TRUE(
        throws_fatal([&] { look.look(*this, path(look.form, refused)); },
                     std::string("The ") + look.what + " " + path(look.named, refused) + " could not be read",
                     reason_of(ERROR_INVALID_NAME)));
  }
}

}  // namespace
}  // namespace korvale
