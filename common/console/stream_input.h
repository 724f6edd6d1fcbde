#pragma once

// Keys and lines read from a stream that is not a terminal (a pipe, a file).

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace korvale {

class StreamInput {
 public:
  /// `read` fills up to `size` bytes and returns how many it read: 0 at the
  /// end of the input, less than 0 on an error (taken as the end too).
  using ReadFunction = std::function<long(char* buffer, std::size_t size)>;

  explicit StreamInput(ReadFunction read) : read_(std::move(read)) {}

  /// One byte is one key; a line end is a key too (the waits ignore it).
  std::optional<std::string> read_key();
  /// The bytes up to the next line end ("\n", "\r\n" or "\r"), without it.
  /// A line end that directly follows a key read by read_key() belongs to
  /// that key and is skipped, so a script may answer one question per line.
  std::optional<std::string> read_line();

 private:
  std::optional<char> next();
  std::optional<char> peek();

  ReadFunction read_;
  std::string buffer_;
  std::size_t position_ = 0;
  bool after_key_ = false;
  bool ended_ = false;
};

}  // namespace korvale
