#include "manifest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvale {
namespace {

using ::testing::HasSubstr;
using Kind = ManifestEntry::Kind;

TEST(Manifest, EveryNameComesBackAsItWasWritten) {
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
  EXPECT_THAT(text, HasSubstr("\nkept Frntline.dat\nbrought PSP09.TPC\n"));
  EXPECT_THAT(text, HasSubstr("\nkept line\\nfeed\\rreturn\n"));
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

}  // namespace
}  // namespace korvale
