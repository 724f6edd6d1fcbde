#pragma once

// The console on streams that are not a terminal (a pipe, a file), on every
// platform: plain text out, no control sequences, keys and lines read from
// the input stream. The platform hands in how to read and write its streams
// and how a row ends there.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/stream_input.h"
#include "console/terminal.h"

namespace korvale {

/// The consoles write their output when this much has gathered, even
/// without a flush.
inline constexpr std::size_t output_limit = 16384;

class StreamTerminal : public Terminal {
 public:
  /// Writes output bytes (Windows-1252 text and row ends) to the stream; a
  /// platform whose streams carry another encoding converts them here.
  /// Output that cannot be written is dropped.
  using WriteFunction = std::function<void(std::string_view bytes)>;

  StreamTerminal(StreamInput::ReadFunction read, WriteFunction write, std::string row_end);
  ~StreamTerminal() override;

  StreamTerminal(const StreamTerminal&) = delete;
  StreamTerminal& operator=(const StreamTerminal&) = delete;

  /// Ends a row that was begun; there is no screen to blank.
  void clear() override;
  /// Nothing: a stream has no colours.
  void set_colour(Colour colour) override;
  void write(std::string_view text) override;
  void end_row() override;
  /// One byte of the stream is one key (see StreamInput).
  std::optional<std::string> read_key() override;
  /// The next line of the stream, then written out (control bytes as '?')
  /// and its row ended, since nothing echoed it as it was typed.
  std::optional<std::string> read_line() override;
  void flush() override;

 private:
  void put(std::string_view bytes);

  StreamInput input_;
  WriteFunction write_;
  std::string row_end_;
  std::string out_;
  bool row_begun_ = false;
};

}  // namespace korvale
