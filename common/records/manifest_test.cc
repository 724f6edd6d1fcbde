/*
 * Checks the text form of the list in both directions: what manifest_text writes must come back
 * equal from parse_manifest, and cut, altered or hand-built texts must be refused at a given line
 * with a given message. The small builders and the shared entries at the top feed the tests after
 * them. Lists of the two earlier forms are spelled out with their own headings, because the parser
 * tells the forms apart by the heading alone. Each list is a string in memory.
 */
#include "records/manifest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace korvale {
namespace {

using ::testing::HasSubstr;
using Kind = ManifestEntry::Kind;

// Without a digest the entry is written as "kept - NAME", and the "-" is read back as
// std::nullopt, so such entries compare equal after a round trip.
ManifestEntry kept(std::string name, std::optional<Digest> digest = std::nullopt) {
  return {Kind::kept, std::move(name), digest};
}
ManifestEntry brought(std::string name) { return {Kind::brought, std::move(name), std::nullopt}; }

// Must stay above some_entries, which uses it in a name: objects at namespace scope in one file
// are initialised in the order they are defined.
const std::string hex = hex_of(digest_of("the simulator's own"));

// Names that could be mistaken for the list's own syntax: one starts like a kept line, one like
// the last line, one like a digest or "-", one like a comment. They are harmless because the
// parser looks at the start of the line and takes the rest as the name, blanks included. 255 bytes
// is the longest name allowed. A test below expects "end 10 ", so adding an entry here changes
// that count too.
const std::vector<ManifestEntry> some_entries{
    kept("Frntline.dat", digest_of("the simulator's own")),
    brought("PSP09.TPC"),
    kept("My Model.flt", digest_of("")),
    kept(" lead and trail "),
    kept("kept PSTUKA.TPC"),
    brought("#hash.dat"),
    kept("\xc3\xa9t\xc3\xa9.flt"),
    kept("end 3 0000"),
    kept("- " + hex + " a"),
    kept(std::string(255, 'n')),
};

// The checksum in the last line stays the one made over LF ends. It still matches, because the
// parser drops the CR and adds "\n" to the checksum itself.
std::string with_crlf(const std::string& text) {
  std::string out;
  for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

TEST(Manifest, EveryNameComesBackAsItWasWritten) {
  const std::string text = manifest_text(some_entries);
  // One line per name, after the comment lines, and the count last.
  EXPECT_THAT(text, HasSubstr("\nkept " + hex + " Frntline.dat\nbrought PSP09.TPC\n"));
  EXPECT_THAT(text, HasSubstr("\nkept - kept PSTUKA.TPC\n"));
  EXPECT_THAT(text, HasSubstr("\nend 10 "));
  // The mark and the line ends are varied independently, so that neither is accepted only together
  // with the other.
  for (const std::string& form :
       {text, with_crlf(text), "\xef\xbb\xbf" + text, "\xef\xbb\xbf" + with_crlf(text)}) {
    const ParsedManifest parsed = parse_manifest(form);
    EXPECT_EQ(parsed.damage, "");
    EXPECT_EQ(parsed.damaged_line, 0);
    EXPECT_EQ(parsed.entries, some_entries);
  }
  // Targets.dat stands here twice on purpose: for notes only a whole line written twice is damage,
  // while names of entries must be unique. A size of 0 and a time before the epoch (-5) are valid;
  // only a negative size is refused.
  const std::vector<ManifestStamp> stamps{{"Targets.dat", {64, 1798195944469961987LL}, digest_of("a")},
                                          {"Targets.dat", {80, 1500000000LL}, std::nullopt},
                                          {"My Model.flt", {0, -5}, digest_of("")}};
  const ParsedManifest stamped = parse_manifest(manifest_text(some_entries, stamps));
  EXPECT_EQ(stamped.damage, "");
  EXPECT_EQ(stamped.entries, some_entries);
  EXPECT_EQ(stamped.stamps, stamps);
  EXPECT_THAT(manifest_text({}, stamps),
              HasSubstr("\nwrote 64 1798195944469961987 " + hex_of(digest_of("a")) + " Targets.dat\n"));
  EXPECT_THAT(manifest_text({}, stamps), HasSubstr("\nwrote 80 1500000000 - Targets.dat\n"));
  EXPECT_EQ(stamped.version, ParsedManifest::Version::current);
  // With no names the text is the heading and a last line that counts 0, which is a whole list and
  // not a cut one.
  const ParsedManifest empty = parse_manifest(manifest_text({}));
  EXPECT_EQ(empty.damaged_line, 0);
  EXPECT_EQ(empty.entries, std::vector<ManifestEntry>{});
}

TEST(Manifest, ANameThatIsNoFileOfTheFolderCannotBeWritten) {
  // The name with a NUL is given its length, 3, since a string made from the bare literal would
  // end at "a". "..\EAW.exe" is refused for its separator, as only the exact names "." and ".."
  // count as folders.
  const struct {
    std::string name;
    const char* fault;
  } cases[] = {
      {"", "names no file"},
      {".", "names a folder, not a file"},
      {"..", "names a folder, not a file"},
      {"a/b.dat", "holds a name with a folder separator"},
      {"..\\EAW.exe", "holds a name with a folder separator"},
      {std::string("a\0b", 3), "holds a name with a control character"},
      {"line\nfeed", "holds a name with a control character"},
      {"tab\t.dat", "holds a name with a control character"},
      {"del\x7f.dat", "holds a name with a control character"},
      {std::string(256, 'n'), "holds a name longer than 255 bytes"},
  };
  // A name wrongly accepted yields "none", which matches no expected fault and so fails with the
  // name shown.
  for (const auto& c : cases) EXPECT_EQ(manifest_name_fault(c.name).value_or("none"), c.fault) << c.name;
  // Bytes from 0x80 up pass, because the check compares them as unsigned; as signed chars they
  // would fall below 0x20.
  for (const char* name : {"...", ".Hidden.flt", "a b", "\xc3\xa9.dat"})
    EXPECT_FALSE(manifest_name_fault(name));
}

// A list as the programs write it, with its lines changed.
std::string list_of_lines(const std::vector<std::string>& lines) {
  // Ends every line with LF, so no line counts as cut short. No heading is added, which makes the
  // parser read the lines in the current form, with digests.
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(Manifest, ADamagedListSaysWhichLineAndWhatIsWrong) {
  const std::vector<ManifestEntry> two{kept("A.dat"), brought("B.dat")};
  const std::string whole = manifest_text(two);
  const std::size_t end = whole.rfind("end ");
  const std::string body = whole.substr(0, end);
  // The number of the last line: the heading has 7 lines and the two entries take 8 and 9, so this
  // is 10.
  const int last = static_cast<int>(std::count(body.begin(), body.end(), '\n')) + 1;
  const struct {
    std::string text;
    int line;
    std::string damage;
  } cases[] = {
      {"", 1, "line 1 is missing: the list is cut short"},
      {body, last, "line " + std::to_string(last) + " is missing: the list is cut short"},
      {whole.substr(0, whole.size() - 1), last, "line " + std::to_string(last) + " is cut short"},
      {whole.substr(0, end / 2), 0, "is cut short"},
      {whole + "kept - C.dat\n", last + 1, "line " + std::to_string(last + 1) + " comes after the last line"},
      {body + "kept - C.dat\n" + whole.substr(end), last + 1,
       "line " + std::to_string(last + 1) + " does not match the lines before it"},
      {whole.substr(0, body.rfind("brought B.dat")) + "kept - B.dat\n" + whole.substr(end), last,
       "line " + std::to_string(last) + " does not match the lines before it"},
  };
  for (const auto& c : cases) {
    const ParsedManifest parsed = parse_manifest(c.text);
    if (c.line != 0) {
      EXPECT_EQ(parsed.damaged_line, c.line) << c.text;
    }
    EXPECT_THAT(parsed.damage, HasSubstr(c.damage)) << c.text;
    EXPECT_NE(parsed.damaged_line, 0) << c.text;
  }
}

// The lists version 1.0 wrote had no last line of their own: they are read
// still, so that a store from before is not taken for a damaged one; a cut
// in the middle of a line shows, and a bad entry is damage as ever.
TEST(Manifest, AListOfVersionOneIsReadWithoutItsLastLine) {
  // Must equal the parser's heading for this form byte for byte. Otherwise the list is read in the
  // current form, and "kept Frntline.dat" fails for want of a digest.
  const std::string heading =
      "# Korvale originals: the simulator's own files as they were before the\n"
      "# add-on's set-ups first replaced or erased them. \"kept NAME\": the file\n"
      "# is kept in the folder \"files\" beside this list. \"brought NAME\": the\n"
      "# simulator folder did not hold it, the add-on brought it. Run restore\n"
      "# from the add-on folder to put them back.\n";
  const ParsedManifest whole = parse_manifest(heading + "kept Frntline.dat\nbrought PSP09.TPC\n");
  EXPECT_EQ(whole.damaged_line, 0) << whole.damage;
  EXPECT_EQ(whole.entries, (std::vector<ManifestEntry>{kept("Frntline.dat"), brought("PSP09.TPC")}));
  EXPECT_EQ(whole.version, ParsedManifest::Version::one_zero);
  EXPECT_EQ(parse_manifest(heading + "kept Frntline.dat\nbrought PSP").damaged_line, 7);
  EXPECT_EQ(parse_manifest(heading + "kept ..\\EAW.exe\n").damaged_line, 6);
  // The heading of today's lists does not stand for an old one.
  const std::string today = manifest_text(std::vector<ManifestEntry>{kept("A.dat")});
  EXPECT_NE(parse_manifest(today.substr(0, today.rfind("end "))).damaged_line, 0);
}

// The lists version 1.1 wrote held no digests, under a heading of their own:
// read as they were written, their names and notes without digests.
TEST(Manifest, AListOfVersionOneOneIsReadWithoutDigests) {
  const std::string heading =
      "# Korvale originals: the simulator's own files as they were before the\n"
      "# add-on's set-ups first replaced or erased them. \"kept NAME\": the file\n"
      "# is kept in the folder \"files\" beside this list. \"brought NAME\": the\n"
      "# simulator folder did not hold it, the add-on brought it. The last line\n"
      "# counts the names and checks the lines before it. Run restore from the\n"
      "# add-on folder to put them back.\n";
  // PSP09.TPC is both brought and noted as written, which is no duplicate: names and notes are
  // tracked apart.
  const std::string body = heading + "kept Frntline.dat\nbrought PSP09.TPC\nwrote 12 1500000000 PSP09.TPC\n";
  // The count is 3, two names and one note, and the checksum covers the heading as well as the
  // lines.
  const ParsedManifest old = parse_manifest(body + "end 3 " + text_checksum(body) + "\n");
  EXPECT_EQ(old.damage, "");
  EXPECT_EQ(old.version, ParsedManifest::Version::one_one);
  EXPECT_EQ(old.entries, (std::vector<ManifestEntry>{kept("Frntline.dat"), brought("PSP09.TPC")}));
  EXPECT_EQ(old.stamps, (std::vector<ManifestStamp>{{"PSP09.TPC", {12, 1500000000}, std::nullopt}}));
  // Written anew, it is a list of today's form that says the same.
  const ParsedManifest again = parse_manifest(manifest_text(old.entries, old.stamps));
  EXPECT_EQ(again.version, ParsedManifest::Version::current);
  EXPECT_EQ(again.entries, old.entries);
  EXPECT_EQ(again.stamps, old.stamps);
}

TEST(Manifest, ADamagedEntryIsFoundWhateverTheLastLineSays) {
  const struct {
    std::vector<std::string> lines;
    int line;
    const char* damage;
  } cases[] = {
      {{"kept - A.dat", "KEPT - B.dat"}, 2, "line 2 is neither a kept nor a brought name"},
      {{"# x", "kept - A.dat", "kept"}, 3, "line 3 is neither a kept nor a brought name"},
      {{"kept - "}, 1, "line 1 names no file"},
      {{"kept A.dat"}, 1, "line 1 is not a digest and a name"},
      {{"kept " + hex.substr(1) + " A.dat"}, 1, "line 1 is not a digest and a name"},
      {{"kept " + std::string(64, 'G') + " A.dat"}, 1, "line 1 is not a digest and a name"},
      {{"kept - A.dat", " moved B.dat"}, 2, "line 2 is neither a kept nor a brought name"},
      {{"brought ..\\..\\EAW.exe"}, 1, "line 1 holds a name with a folder separator"},
      {{"kept - /etc/passwd"}, 1, "line 1 holds a name with a folder separator"},
      {{"kept " + hex + " .."}, 1, "line 1 names a folder, not a file"},
      {{"kept - A.dat", "brought a\tb"}, 2, "line 2 holds a name with a control character"},
      {{"kept - " + std::string(256, 'n')}, 1, "line 1 holds a name longer than 255 bytes"},
      {{"kept - A.dat", "brought B.dat", "kept " + hex + " A.dat"}, 3, "line 3 names a file named before"},
      {{"wrote 12 1500000000 - A.dat", "wrote 12 1500000000 - A.dat"}, 2, "line 2 is a line written before"},
      {{"wrote 12 - A.dat"}, 1, "line 1 is not a size, a time, a digest and a name"},
      {{"wrote 12 1500000000 A.dat"}, 1, "line 1 is not a size, a time, a digest and a name"},
      {{"wrote -1 1500000000 - A.dat"}, 1, "line 1 is not a size, a time, a digest and a name"},
      {{"wrote 12 99999999999999999999 - A.dat"}, 1, "line 1 is not a size, a time, a digest and a name"},
      {{"wrote 12 1500000000 " + hex + " ../A.dat"}, 1, "line 1 holds a name with a folder separator"},
  };
  for (const auto& c : cases) {
    // This last line matches none of the lists, yet the damage reported is the entry's own:
    // parsing stops at the first bad line and never gets to compare the count or checksum.
    const ParsedManifest parsed = parse_manifest(list_of_lines(c.lines) + "end 0 00000000\n");
    EXPECT_EQ(parsed.damaged_line, c.line) << c.damage;
    EXPECT_EQ(parsed.damage, c.damage);
  }
}

}  // namespace
}  // namespace korvale
