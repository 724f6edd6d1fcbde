#include "console/stream_input.h"

namespace korvale {

namespace {

// Bytes asked of the stream at a time; a pipe hands over what it has.
constexpr std::size_t block_size = 4096;

}  // namespace

std::optional<char> StreamInput::peek() {
  if (position_ == buffer_.size()) {
    if (ended_) return std::nullopt;
    buffer_.resize(block_size);
    const long count = read_(buffer_.data(), buffer_.size());
    if (count <= 0) {
      buffer_.clear();
      position_ = 0;
      ended_ = true;
      return std::nullopt;
    }
    buffer_.resize(static_cast<std::size_t>(count));
    position_ = 0;
  }
  return buffer_[position_];
}

std::optional<char> StreamInput::next() {
  const std::optional<char> byte = peek();
  if (byte) ++position_;
  return byte;
}

std::optional<std::string> StreamInput::read_key() {
  const std::optional<char> byte = next();
  if (!byte) return std::nullopt;
  // A "\n" key is itself the line end of the answer, so nothing is left to
  // skip; after "\r" the "\n" of a CRLF is still to come.
  after_key_ = *byte != '\n';
  return std::string(1, *byte);
}

std::optional<std::string> StreamInput::read_line() {
  if (after_key_) {
    after_key_ = false;
    const std::optional<char> byte = peek();
    if (byte == '\n') {
      ++position_;
    } else if (byte == '\r') {
      ++position_;
      if (peek() == '\n') ++position_;
    }
  }
  std::string line;
  for (;;) {
    const std::optional<char> byte = next();
    if (!byte) {
      if (line.empty()) return std::nullopt;
      return line;
    }
    if (*byte == '\n') return line;
    if (*byte == '\r') {
      // A lone "\r" at the end of what has arrived waits for the next byte
      // to tell a CRLF from a CR line end.
      if (peek() == '\n') ++position_;
      return line;
    }
    line += *byte;
  }
}

}  // namespace korvale
