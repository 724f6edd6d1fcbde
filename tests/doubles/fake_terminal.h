#pragma once

// A terminal for tests: keys and lines come from a script, and everything
// drawn is kept as a transcript that a test compares with a whole screen.
//
// Transcript form: every row ends with "$" and a line end, so trailing blanks
// show; "{clear}" stands on a row of its own where the screen was cleared;
// "{N}" stands before text drawn in colour N when the colour differs from
// that of the text drawn before it (light grey, 7, at the start).

#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "console/terminal.h"

namespace korvale::testing {

class FakeTerminal : public Terminal {
 public:
  /// Keys are taken one character at a time; a key text of two characters
  /// (an extended key) is written as "\x00" followed by its second character
  /// when given through press_extended().
  void type_keys(std::string_view keys);
  void press_extended(char second);
  void type_line(std::string line);

  void clear() override;
  void set_colour(Colour colour) override;
  void write(std::string_view text) override;
  void end_row() override;
  std::optional<std::string> read_key() override;
  std::optional<std::string> read_line() override;
  void flush() override {}

  const std::string& transcript() const { return transcript_; }
  /// The transcript from the last clear on (without the "{clear}" row).
  std::string last_screen() const;
  std::size_t keys_left() const { return input_.size(); }

 private:
  struct Input {
    bool is_line;
    std::string text;
  };
  std::deque<Input> input_;
  std::string transcript_;
  Colour colour_ = Colour::light_grey;
  Colour drawn_colour_ = Colour::light_grey;
};

}  // namespace korvale::testing
