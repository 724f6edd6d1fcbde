#pragma once

// The console backend: what the screen logic draws on and reads keys from.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace korvale {

/// The colours the programs draw in, by their number in the 16-colour text
/// palette; always on black.
enum class Colour : int {
  green = 2,
  cyan = 3,
  red = 4,
  light_grey = 7,
  yellow = 14,
};

/// What the screen logic needs of a console. Implemented by the platform
/// consoles (terminal_posix.cc, terminal_win32.cc), by the console on pipes
/// and files (stream_terminal.h) and by test doubles.
class Terminal {
 public:
  virtual ~Terminal() = default;

  /// Blanks the whole screen and puts the cursor at the top left. Where the
  /// output is not a screen (a pipe, a file) no control sequence is written;
  /// a row that was begun is ended.
  virtual void clear() = 0;
  /// Sets the text colour on a black background.
  virtual void set_colour(Colour colour) = 0;
  /// Writes printable Windows-1252 text (no control bytes) at the cursor. The
  /// backend encodes it for the terminal (UTF-8 on POSIX).
  virtual void write(std::string_view text) = 0;
  /// Moves the cursor to the start of the next row.
  virtual void end_row() = 0;
  /// Blocks until a key is pressed and returns its key text without echo:
  /// one character (Windows-1252) for an ordinary key, two for an extended
  /// key (arrows, function keys). std::nullopt when the input has ended.
  virtual std::optional<std::string> read_key() = 0;
  /// Reads one line, echoed as it is typed, ended by Enter; the line end is
  /// not part of the result and the cursor then stands at the start of the
  /// next row. std::nullopt when the input has ended.
  virtual std::optional<std::string> read_line() = 0;
  /// Writes everything still buffered.
  virtual void flush() = 0;
};

/// The console of this process. On a terminal it draws with colours, reads
/// keys raw and echoes typed lines itself; on a pipe or file it writes plain
/// text and reads from the stream. The terminal's own mode and colours are
/// restored at every exit: when the object is destroyed, at exit(), and on
/// Ctrl-C or a termination signal. Output that cannot be written (a closed
/// pipe) is dropped and the process goes on.
std::unique_ptr<Terminal> make_system_terminal();

}  // namespace korvale
