/*
 * Checks that manifest text made by manifest_text reads back through parse_manifest unchanged,
 * that a bad line is reported by its number, and that is_temporary_name takes what temporary_name
 * makes while refusing near misses. All of it works on strings alone and touches no folder.
 */
#include "manifest.h"

#include <gtest/gtest.h>

#include "store.h"
#include "temporary_name.h"

namespace korvale {
namespace {

using Kind = ManifestEntry::Kind;

TEST(Manifest, EveryNameComesBackAsItWasWritten) {
  // A line holds one name, so a raw line feed in a name would split its entry; it is written as a
  // backslash and an n instead. The last name already holds those two characters and must not come
  // back as a line feed.
  const std::vector<ManifestEntry> entries{
      {Kind::kept, "Frntline.dat"},     {Kind::brought, "PSP09.TPC"}, {Kind::kept, "My Model.flt"},
      {Kind::kept, " lead and trail "}, {Kind::kept, "back\\slash"},  {Kind::kept, "line\nfeed\rreturn"},
      {Kind::kept, "kept PSTUKA.TPC"},  {Kind::brought, "#hash.dat"}, {Kind::kept, "\xc3\xa9t\xc3\xa9.flt"},
      {Kind::kept, "\\n as written"},
  };
  const std::string text = manifest_text(entries);
  const ParsedManifest parsed = parse_manifest(text);
  EXPECT_EQ(parsed.damaged_line, 0);
  EXPECT_EQ(parsed.entries, entries);
  // One line per name, after the comment lines.
  EXPECT_NE(text.find("\nkept Frntline.dat\nbrought PSP09.TPC\n"), std::string::npos);
  EXPECT_NE(text.find("\nkept line\\nfeed\\rreturn\n"), std::string::npos);
}

TEST(Manifest, AnEditorsLineEndsAndBlankLinesAreTaken) {
  const ParsedManifest parsed = parse_manifest("# heading\r\n\r\nkept A.dat\r\nbrought B.dat");
  EXPECT_EQ(parsed.damaged_line, 0);
  EXPECT_EQ(parsed.entries, (std::vector<ManifestEntry>{{Kind::kept, "A.dat"}, {Kind::brought, "B.dat"}}));
}

TEST(Manifest, ADamagedLineIsFound) {
  const struct {
    const char* text;
    int line;
  } cases[] = {
      {"kept A.dat\nKEPT B.dat\n", 2}, {"# x\nkept A.dat\nkept\n", 3}, {"kept \n", 1},
      {"brought A\\x.dat\n", 1},       {"kept A.dat\\\n", 1},          {"kept A.dat\n moved B.dat\n", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_manifest(c.text).damaged_line, c.line) << c.text;
}

TEST(TemporaryName, OnlyTheNamesACopyWritesMatch) {
  EXPECT_EQ(temporary_name(4242, 7), ".korvale-4242-7.tmp");
  EXPECT_TRUE(is_temporary_name(temporary_name(1, 0)));
  // Leading zeros and a number too big for 32 bits still match.
  for (const char* name : {".korvale-1-2.tmp", ".korvale-0012-99999999999.tmp"}) {
    EXPECT_TRUE(is_temporary_name(name)) << name;
  }
  for (const char* name : {"korvale-1-2.tmp", ".korvale-1-2.TMP", ".korvale-1.tmp", ".korvale--2.tmp",
                           ".korvale-1-.tmp", ".korvale-1-2-3.tmp", ".korvale-a-2.tmp",
                           ".korvale-1-2.tmp.old", ".Korvale-1-2.tmp", "P.korvale-1-2.tmp"}) {
    EXPECT_FALSE(is_temporary_name(name)) << name;
  }
}

}  // namespace
}  // namespace korvale
