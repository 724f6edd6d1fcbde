#pragma once

// The console dialogue the programs share: an 80-column screen with the
// 16-colour text palette, the banner, hot-key lines and waits, line input and
// the sign-off block. Screen keeps the row rules itself; a Terminal backend
// (the real terminal, or a test double) only draws what it is told.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "console/terminal.h"

namespace korvale {

/// Thrown when a hot-key wait or a line input finds the input ended.
struct InputEnded {};

/// One piece of a hot-key line: a light-grey text, or a key letter shown in
/// yellow.
struct HotKeyPiece {
  constexpr HotKeyPiece(const char* piece) : text(piece) {}  // NOLINT: pieces read as plain strings
  constexpr HotKeyPiece(std::string_view piece, bool key_letter) : text(piece), is_key(key_letter) {}
  std::string_view text;
  bool is_key = false;
};

/// A key letter of a hot-key line.
constexpr HotKeyPiece key(const char* letter) { return {letter, true}; }

/// The banner inside its stars: the title row with the red subtitle row
/// "SINGLE MISSIONS SETUP" beneath it, or the title row alone.
enum class BannerForm { title_and_subtitle, title_only };

class Screen {
 public:
  static constexpr int width = 80;

  explicit Screen(Terminal& terminal) : terminal_(terminal) {}

  void clear();
  void set_colour(Colour colour);
  /// Prints a text and leaves the cursor behind it. Control bytes in the text
  /// show as '?'.
  void print(std::string_view text);
  /// Prints a text and ends the line.
  void print_line(std::string_view text = {});
  void blank_lines(int count);

  void banner(BannerForm form);
  void hot_key_line(std::initializer_list<HotKeyPiece> pieces);
  /// Waits for one of the letters (given in upper case, accepted in either
  /// case) and returns it in upper case. Every other key is ignored.
  char hot_key_wait(std::string_view letters);
  /// Prints the prompt and "? ", reads a line and returns its one item; a line
  /// of more than one item gets "Redo from start" and is asked again.
  std::string line_input(std::string_view prompt);
  /// Light grey, the blank lines, then the sign-off row.
  void sign_off(int blank_lines_before);
  /// Waits for any key; false, at once, when the input has ended.
  bool wait_any_key();

  void flush() { terminal_.flush(); }
  int column() const { return column_; }

 private:
  void new_row();

  Terminal& terminal_;
  int column_ = 0;
};

/// The item that line input takes from a typed line, or std::nullopt when the
/// line holds more than one item.
std::optional<std::string> line_item(std::string_view typed);

}  // namespace korvale
