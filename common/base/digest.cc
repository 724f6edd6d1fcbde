/*
 * Computes SHA-256 digests, from one text or from bytes fed in pieces, and converts digests to and
 * from hexadecimal. DigestBuilder carries the running state, the bytes of an unfinished block and
 * the total length. add() completes the unfinished block first, then passes whole blocks to
 * blocks(), which takes the accelerated or the portable path as settled at construction. finish()
 * sends its padding through add() too, so the state afterwards covers the padding and nothing more
 * can be added to the message.
 */
#include "base/digest.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KORVALE_SHA_EXTENSIONS 1
#endif

namespace korvale {

namespace {

// Shared by both block functions; the accelerated one loads four neighbouring entries at a time,
// so the order matters to both.
constexpr std::array<std::uint32_t, 64> round_constants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// The count must be 1 to 31: with 0 the left shift would be by 32, which is undefined for a 32-bit
// value.
constexpr std::uint32_t rotate_right(std::uint32_t value, int count) {
  return (value >> count) | (value << (32 - count));
}

// Takes exactly 64 bytes from data into the state. The additions rely on unsigned arithmetic
// wrapping at 32 bits.
void portable_block(std::array<std::uint32_t, 8>& state, const std::uint8_t* data) {
  std::array<std::uint32_t, 64> words{};
  for (int i = 0; i < 16; ++i) {
    // Built by shifts, the words come out the same whatever the byte order of the machine: bytes
    // 61 62 63 80 give 0x61626380.
    words[i] = (std::uint32_t{data[4 * i]} << 24) | (std::uint32_t{data[4 * i + 1]} << 16) |
               (std::uint32_t{data[4 * i + 2]} << 8) | std::uint32_t{data[4 * i + 3]};
  }
  for (int i = 16; i < 64; ++i) {
    const std::uint32_t s0 = rotate_right(words[i - 15], 7) ^ rotate_right(words[i - 15], 18) ^ (words[i - 15] >> 3);
    const std::uint32_t s1 = rotate_right(words[i - 2], 17) ^ rotate_right(words[i - 2], 19) ^ (words[i - 2] >> 10);
    words[i] = words[i - 16] + s0 + words[i - 7] + s1;
  }
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
  for (int i = 0; i < 64; ++i) {
    const std::uint32_t s1 = rotate_right(e, 6) ^ rotate_right(e, 11) ^ rotate_right(e, 25);
    const std::uint32_t choice = (e & f) ^ (~e & g);
    const std::uint32_t t1 = h + s1 + choice + round_constants[i] + words[i];
    const std::uint32_t s0 = rotate_right(a, 2) ^ rotate_right(a, 13) ^ rotate_right(a, 22);
    const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
    const std::uint32_t t2 = s0 + majority;
    // The variables move down from h to a, so each is copied before it is overwritten; t1 and t2
    // are computed above because they need the old values.
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
}

#ifdef KORVALE_SHA_EXTENSIONS
/// The blocks through the SHA extensions of x86-64: four rounds an
/// instruction pair, the message schedule in four registers of four words.
__attribute__((target("sha,sse4.1,ssse3"))) void accelerated_blocks(std::array<std::uint32_t, 8>& state,
                                                                     const std::uint8_t* data,
                                                                     std::size_t count) {
  // The words of each block are big-endian.
  const __m128i byte_order = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  // The state as the instructions take it: ABEF and CDGH.
  __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
  __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
  // The register names list the words from the highest lane to the lowest. The two shuffles
  // reorder each half of the state, then the align and the blend pair a, b with e, f and c, d with
  // g, h.
  const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
  for (; count != 0; --count, data += 64) {
    const __m128i abef_before = abef;
    const __m128i cdgh_before = cdgh;
    // A ring of the last sixteen schedule words: from group 4 on, each group overwrites the
    // register filled four groups earlier, the oldest one still needed.
    __m128i words[4];
    for (int group = 0; group < 16; ++group) {
      __m128i& now = words[group % 4];
      if (group < 4) {
        now = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * group)), byte_order);
      } else {
        const __m128i& last = words[(group + 3) % 4];
        const __m128i& before_last = words[(group + 2) % 4];
        __m128i next = _mm_sha256msg1_epu32(now, words[(group + 1) % 4]);
        // Adds the words seven places back. For words 16 to 19 the two registers hold 8 to 11 and
        // 12 to 15, and shifting by one word yields 9 to 12.
        next = _mm_add_epi32(next, _mm_alignr_epi8(last, before_last, 4));
        now = _mm_sha256msg2_epu32(next, last);
      }
      __m128i message = _mm_add_epi32(
          now, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&round_constants[static_cast<std::size_t>(4 * group)])));
      // Each instruction does two rounds with the low two words of message and returns the new
      // ABEF, while the old ABEF becomes the new CDGH. The variables therefore swap roles after
      // the first and are true to their names again after the second; the shuffle between them
      // brings down the upper two words.
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
      message = _mm_shuffle_epi32(message, 0x0E);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, message);
    }
    abef = _mm_add_epi32(abef, abef_before);
    cdgh = _mm_add_epi32(cdgh, cdgh_before);
  }
  // Undoes the rearrangement from before the loop, so the state is again in the order a to h that
  // finish() and the portable path use.
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  dcba = _mm_blend_epi16(feba, dchg, 0xF0);
  hgfe = _mm_alignr_epi8(dchg, feba, 8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), dcba);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), hgfe);
}

bool processor_has_sha() {
  // Worked out on the first call and kept. All three features are required because
  // accelerated_blocks() is compiled for all three, and a processor lacking one could fault on its
  // instructions.
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sha") && __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("ssse3");
  }();
  return has;
}
#else
bool processor_has_sha() { return false; }
#endif

}  // namespace

bool digest_accelerated() { return processor_has_sha(); }

DigestBuilder::DigestBuilder(DigestMethod method)
    : accelerated_(method == DigestMethod::fastest && processor_has_sha()),
      state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

void DigestBuilder::blocks(const std::uint8_t* data, std::size_t count) {
#ifdef KORVALE_SHA_EXTENSIONS
  if (accelerated_) {
    accelerated_blocks(state_, data, count);
    return;
  }
#endif
  for (; count != 0; --count, data += 64) portable_block(state_, data);
}

// With 10 bytes pending, adding 70 takes 54 to fill the block, processes it, and leaves 16
// pending. Between calls pending_count_ stays below 64.
void DigestBuilder::add(const void* bytes, std::size_t count) {
  const auto* data = static_cast<const std::uint8_t*>(bytes);
  total_ += count;
  if (pending_count_ != 0) {
    const std::size_t taken = std::min(count, pending_.size() - pending_count_);
    std::memcpy(pending_.data() + pending_count_, data, taken);
    pending_count_ += taken;
    data += taken;
    count -= taken;
    // Without this return the code below would set pending_count_ to the zero bytes left over and
    // lose what was just stored.
    if (pending_count_ < pending_.size()) return;
    blocks(pending_.data(), 1);
    pending_count_ = 0;
  }
  blocks(data, count / 64);
  data += count / 64 * 64;
  count %= 64;
  if (count != 0) std::memcpy(pending_.data(), data, count);
  pending_count_ = count;
}

Digest DigestBuilder::finish() {
  // Taken before the padding, because add() counts the padding bytes into total_ as well.
  const std::uint64_t bits = total_ * 8;
  const std::uint8_t one = 0x80;
  add(&one, 1);
  // Zeros run until 8 bytes are left for the length. A 55-byte message reaches 56 with the 0x80
  // alone and fits one block; a 56-byte one runs on into a second.
  const std::uint8_t zero = 0;
  while (pending_count_ != 56) add(&zero, 1);
  std::uint8_t length[8];
  // The length goes in high byte first and fills the block exactly, so this add() processes the
  // last block and state_ is final.
  for (int i = 0; i < 8; ++i) length[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  add(length, sizeof length);
  Digest digest{};
  for (std::size_t i = 0; i < state_.size(); ++i) {
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * j));
  }
  return digest;
}

Digest digest_of(std::string_view bytes, DigestMethod method) {
  DigestBuilder builder(method);
  builder.add(bytes);
  return builder.finish();
}

std::string hex_of(const Digest& digest) {
  static constexpr char digits[] = "0123456789abcdef";
  std::array<char, 64> text;
  for (std::size_t i = 0; i < digest.size(); ++i) {
    text[2 * i] = digits[digest[i] >> 4];
    text[2 * i + 1] = digits[digest[i] & 0xf];
  }
  return std::string(text.data(), text.size());
}

std::optional<Digest> digest_from_hex(std::string_view text) {
  // Checked first, so that the loop can index text up to 63 without further tests.
  if (text.size() != 64) return std::nullopt;
  // The value of each character that is a lower-case hexadecimal digit; 16
  // for any other.
  static constexpr std::array<std::uint8_t, 256> values = [] {
    std::array<std::uint8_t, 256> table{};
    table.fill(16);
    for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) table[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 'a' + 10);
    return table;
  }();
  Digest digest{};
  unsigned bad = 0;
  for (std::size_t i = 0; i < digest.size(); ++i) {
    const std::uint8_t high = values[static_cast<unsigned char>(text[2 * i])];
    const std::uint8_t low = values[static_cast<unsigned char>(text[2 * i + 1])];
    // Digit values stay below 16, so bit 4 is set only by a character that is no digit: "0g" gives
    // 0 | 16. The loop runs to its end and the collected bit decides afterwards, when a digest
    // with a bad digit is dropped.
    bad |= (high | low) & 16u;
    digest[i] = static_cast<std::uint8_t>((high << 4) | (low & 0xf));
  }
  if (bad != 0) return std::nullopt;
  return digest;
}

}  // namespace korvale
