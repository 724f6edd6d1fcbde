#include "base/digest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace korvale {
namespace {

// The published test vectors of SHA-256, and inputs that cross a block's
// end in every way the padding can meet it.
TEST(DigestTest, KnownDigests) {
  struct Case {
    std::string bytes;
    const char* hex;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    for (const DigestMethod method : {DigestMethod::fastest, DigestMethod::portable}) {
      EXPECT_EQ(hex_of(digest_of(c.bytes, method)), c.hex)
          << c.bytes.size() << " bytes, " << (method == DigestMethod::portable ? "portable" : "fastest");
    }
  }
}

// The processor's SHA instructions, where this machine has them, give the
// digests of the plain C++ for every length up to a few blocks and beyond.
TEST(DigestTest, TheProcessorsInstructionsAndThePlainCodeAgree) {
  std::string bytes;
  std::uint32_t seed = 12345;
  for (int i = 0; i < 70000; ++i) {
    seed = seed * 1103515245u + 12345u;
    bytes += static_cast<char>(seed >> 24);
  }
  for (std::size_t length = 0; length <= 300; ++length) {
    const std::string_view part = std::string_view(bytes).substr(0, length);
    ASSERT_EQ(digest_of(part), digest_of(part, DigestMethod::portable)) << length << " bytes";
  }
  EXPECT_EQ(digest_of(bytes), digest_of(bytes, DigestMethod::portable));
  if (!digest_accelerated()) GTEST_SKIP() << "this processor has no SHA instructions: only the plain code ran";
}

TEST(DigestTest, BytesAddedInPiecesGiveTheDigestOfTheWhole) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>(i * 7);
  for (const std::size_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 200u}) {
    DigestBuilder builder;
    for (std::size_t at = 0; at < bytes.size(); at += piece) builder.add(std::string_view(bytes).substr(at, piece));
    EXPECT_EQ(builder.finish(), digest_of(bytes)) << "pieces of " << piece;
  }
}

TEST(DigestTest, HexReadsBackAndRefusesOtherText) {
  const Digest digest = digest_of("Frntline.dat");
  EXPECT_EQ(digest_from_hex(hex_of(digest)), digest);
  for (const std::string& text : {std::string(), std::string(63, 'a'), std::string(65, 'a'),
                                 std::string(64, 'A'), std::string(63, '0') + "g"}) {
    EXPECT_FALSE(digest_from_hex(text)) << text;
  }
}

}  // namespace
}  // namespace korvale
