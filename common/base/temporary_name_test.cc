/*
 * Pins the spelling of a built name and checks that the recogniser takes such names and refuses
 * near misses.
 */
#include "base/temporary_name.h"

#include <gtest/gtest.h>

namespace korvale {
namespace {

TEST(TemporaryName, OnlyTheNamesACopyWritesMatch) {
  EXPECT_EQ(temporary_name(4242, 7), ".korvale-4242-7.tmp");
  EXPECT_TRUE(is_temporary_name(temporary_name(1, 0)));
  // Leading zeros and long counts pass, since digits are tested and not the value.
  for (const char* name : {".korvale-1-2.tmp", ".korvale-0012-99999999999.tmp"}) {
    EXPECT_TRUE(is_temporary_name(name)) << name;
  }
  for (const char* name : {"korvale-1-2.tmp", ".korvale-1-2.TMP", ".korvale-1.tmp", ".korvale--2.tmp",
                           ".korvale-1-.tmp", ".korvale-1-2-3.tmp", ".korvale-a-2.tmp",
                           ".korvale-1-2.tmp.old", ".Korvale-1-2.tmp", "P.korvale-1-2.tmp"}) {
    // Each name above spoils one part.
    EXPECT_FALSE(is_temporary_name(name)) << name;
  }
}

}  // namespace
}  // namespace korvale
