/*
 * Checks the conversions against known byte pairs, among them both ends of the high table and
 * input that is not UTF-8, and printable() against the bytes 1 to 255.
 */
#include "base/text.h"

#include <gtest/gtest.h>

namespace korvale {
namespace {

TEST(Text, Cp1252ToUtf8) {
  EXPECT_EQ(utf8_from_cp1252("Caf\xe9"), "Caf\xc3\xa9");
  EXPECT_EQ(utf8_from_cp1252("\x80"), "\xe2\x82\xac");  // euro sign
  EXPECT_EQ(utf8_from_cp1252("\x9f"), "\xc5\xb8");      // Y with diaeresis
  EXPECT_EQ(utf8_from_cp1252("\x81"), "\xc2\x81");      // undefined: U+0081
  EXPECT_EQ(utf8_from_cp1252("\xff"), "\xc3\xbf");
  EXPECT_EQ(utf8_from_cp1252("plain"), "plain");
}

TEST(Text, Utf8ToCp1252) {
  EXPECT_EQ(cp1252_from_utf8("Frntline.dat"), "Frntline.dat");
  // A hex escape takes in every hex digit that follows; "t" and "." are none, so they end it here.
  EXPECT_EQ(cp1252_from_utf8("\xc3\xa9t\xc3\xa9.flt"), "\xe9t\xe9.flt");
  EXPECT_EQ(cp1252_from_utf8("\xe2\x82\xac.dat"), "\x80.dat");
  EXPECT_EQ(cp1252_from_utf8("\xe6\x97\xa5.dat"), "?.dat");  // none in Windows-1252
  EXPECT_EQ(cp1252_from_utf8("\xff.dat"), "?.dat");          // no UTF-8
}

TEST(Text, PrintableReplacesEveryControlByte) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  const std::string shown = printable(all);
  ASSERT_EQ(shown.size(), all.size());
  for (int b = 1; b < 256; ++b) {
    const bool control = b < 32 || b == 127 || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
    // The text starts at byte 1, so byte b stands at index b - 1: byte 32, the first one kept, at
    // 31.
    EXPECT_EQ(shown[static_cast<std::size_t>(b - 1)], control ? '?' : static_cast<char>(b)) << "byte " << b;
  }
}

}  // namespace
}  // namespace korvale
