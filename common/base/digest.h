#pragma once

// The digest of a file's bytes: SHA-256, so that two versions of a file are
// told apart by what they hold, whatever their size and times say.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvale {

using Digest = std::array<std::uint8_t, 32>;

/// How the blocks are taken: with the processor's SHA instructions where it
/// has them (the same digests, several times faster), or in plain C++ alone.
enum class DigestMethod { fastest, portable };

class DigestBuilder {
 public:
  explicit DigestBuilder(DigestMethod method = DigestMethod::fastest);
  void add(const void* bytes, std::size_t count);
  void add(std::string_view bytes) { add(bytes.data(), bytes.size()); }
  /// The digest of every byte added; the builder is spent.
  Digest finish();

 private:
  void blocks(const std::uint8_t* data, std::size_t count);

  bool accelerated_;
  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> pending_{};
  std::size_t pending_count_ = 0;
  std::uint64_t total_ = 0;
};

Digest digest_of(std::string_view bytes, DigestMethod method = DigestMethod::fastest);

/// Whether DigestMethod::fastest takes the processor's SHA instructions here.
bool digest_accelerated();

/// 64 lowercase hexadecimal digits.
std::string hex_of(const Digest& digest);
/// A digest from its 64 hexadecimal digits (lowercase); std::nullopt for any
/// other text.
std::optional<Digest> digest_from_hex(std::string_view text);

}  // namespace korvale
