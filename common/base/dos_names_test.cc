/*
 * Checks pattern matching, case folding and the search for the last component with tables of cases
 * and a few direct calls. Each table row is run in a loop whose failure message prints both texts,
 * so a failing row can be told from the output.
 */
#include "base/dos_names.h"

#include <gtest/gtest.h>

#include <string>

namespace korvale {
namespace {

// Also serves the comparison of two names, where pattern holds the second name.
struct PatternCase {
  const char* name;
  const char* pattern;
  bool matches;
};

TEST(DosPattern, StarStandsForAnyRunWithinNameOrExtension) {
  // Several rows hang on the split at the last dot: "Dunk.x.dat" has the name part "Dunk.x", which
  // does not end in "Dunk". "abcbc.x" passes only if the star is retried after a first partial
  // match.
  const PatternCase cases[] = {
      {"P51.TPC", "P*.TPC", true},
      {"p38h.tpc", "P*.TPC", true},
      {"P.TPC", "P*.TPC", true},
      {"AP51.TPC", "P*.TPC", false},
      {"P51.TPCX", "P*.TPC", false},
      {"P51", "P*.TPC", false},
      {"README", "*.*", true},
      {".hidden", "*.*", true},
      {"a.b.c", "*.*", true},
      {"TargDunk.dat", "*Dunk.*", true},
      {"TARGDUNK", "*Dunk.*", true},
      {"DunkTarg.dat", "*Dunk.*", false},
      {"Dunk.x.dat", "*Dunk.*", false},
      {"x.flt", "*.flt", true},
      {"x.flt.bak", "*.flt", false},
      {"x.fltx", "*.flt", false},
      {"Outside1.mpc", "Outsid*.mpc", true},
      {"OUTSID.MPC", "Outsid*.mpc", true},
      {"Outsi.mpc", "Outsid*.mpc", false},
      {"abcbc.x", "a*bc.x", true},
      {"abcb.x", "a*bc.x", false},
      {"name", "*", true},
      {"name.ext", "*", false},
      {"Frntline.dat", "FRNTLINE.DAT", true},
      {"Frntline.dat", "Frntlin.dat", false},
      {"\xC3\x89t\xC3\xA9.dat", "\xC3\xA9T\xC3\x89.*", true},  // "Été.dat", "éTÉ.*"
  };
  for (const PatternCase& c : cases) {
    EXPECT_EQ(matches_dos_pattern(c.name, c.pattern), c.matches) << c.name << " against " << c.pattern;
  }
}

TEST(DosName, LetterCaseIsIgnoredForLettersOnly) {
  // The refused pairs such as D7 and F7 lie 0x20 apart just as letter pairs do, so a fold by range
  // alone would wrongly join them.
  const PatternCase cases[] = {
      {"FRNTLINE.DAT", "Frntline.dat", true},
      {"Frntline.dat", "Frntline.da", false},
      {"[x]", "{x}", false},            // 0x5B/0x7B are no letters
      {"@", "`", false},                // nor 0x40/0x60
      {"\xC3\x89", "\xC3\xA9", true},   // É é
      {"\xC3\x9E", "\xC3\xBE", true},   // Þ þ
      {"\xC3\x97", "\xC3\xB7", false},  // × ÷
      {"\xC3\x9F", "\xC3\xBF", false},  // ß ÿ
      {"\xC5\xA0", "\xC5\xA1", true},   // Š š
      {"\xC5\xB8", "\xC3\xBF", true},   // Ÿ ÿ
      {"\xC3\x89", "E", false},
  };
  for (const PatternCase& c : cases) {
    EXPECT_EQ(same_name_ignoring_case(c.name, c.pattern), c.matches) << c.name << " and " << c.pattern;
    // Run both ways round, since folding must not depend on which side holds the capital.
    EXPECT_EQ(same_name_ignoring_case(c.pattern, c.name), c.matches) << c.pattern << " and " << c.name;
  }
}

TEST(DosName, LastComponentAndWildcards) {
  EXPECT_EQ(last_component_start("C:\\EAW\\P*.TPC"), 7u);
  EXPECT_EQ(last_component_start("..\\EAW/x"), 7u);
  EXPECT_EQ(last_component_start("C:x.dat"), 2u);
  EXPECT_EQ(last_component_start("x.dat"), 0u);
  EXPECT_TRUE(has_wildcard("C:\\EAW\\*.*"));
  // A star in a folder does not count, only one in the last component.
  EXPECT_FALSE(has_wildcard("C:\\E*W\\x.dat"));
}

}  // namespace
}  // namespace korvale
