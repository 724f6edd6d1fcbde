/*
 * Feeds pieces of output to a fresh LastLine for each case and compares the line it ends with.
 */
#include "commands/last_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvale {
namespace {

TEST(LastLine, KeepsTheLastLineThatSaysSomething) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    const char* line;
  };
  // A line may begin in one piece and end in another. In the last case the bytes \x1b and \x07
  // each become '?', while the text between them stays.
  const Case cases[] = {
      {"nothing", {}, ""},
      {"blank lines after it", {"        1 file(s) copied.\r\n", "Access is denied.\r\n", "\r\n  \n"},
       "Access is denied."},
      {"split across pieces", {"The system cannot ", "find the file specified.\r", "\n"},
       "The system cannot find the file specified."},
      {"unended", {"first\n", "Disk full"}, "Disk full"},
      {"control bytes", {"\x1b[31mbad\x07\n"}, "?[31mbad?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LastLine last;
    for (const std::string& piece : c.pieces) last.add(piece);
    EXPECT_EQ(last.line(), c.line);
  }
}

}  // namespace
}  // namespace korvale
