#include "console/console.h"

#include <algorithm>
#include <cstddef>

#include "base/text.h"

namespace korvale {

namespace {

// Two blanks, 77 stars and a blank fill all 80 columns; print_line then ends that row without
// leaving an empty one.
constexpr std::string_view star_row =
    "  ***************************************************************************** ";
constexpr std::string_view left_border = "  *****";
constexpr std::string_view title = "    K O R V A L E   A D D O N                                    ";
constexpr std::string_view subtitle = "                    SINGLE MISSIONS SETUP                        ";

}  // namespace

void Screen::clear() {
  terminal_.clear();
  column_ = 0;
}

void Screen::set_colour(Colour colour) { terminal_.set_colour(colour); }

void Screen::print(std::string_view text) {
  // Replaced before measuring, so that the row rules count what is really shown.
  const std::string shown = printable(text);
  // A text that does not fit the room left starts a new row; a text longer
  // than a row goes on after the 80th column.
  if (column_ > 0 && shown.size() > static_cast<std::size_t>(width - column_)) new_row();
  std::size_t done = 0;
  while (done < shown.size()) {
    // A full row is ended only when more text comes. After 30 and 50 characters column_ stays at
    // 80, and the new_row of print_line ends that same row instead of adding an empty one.
    if (column_ == width) new_row();
    const std::size_t part = std::min(shown.size() - done, static_cast<std::size_t>(width - column_));
    terminal_.write(std::string_view(shown).substr(done, part));
    column_ += static_cast<int>(part);
    done += part;
  }
}

void Screen::print_line(std::string_view text) {
  print(text);
  new_row();
}

void Screen::blank_lines(int count) {
  for (int i = 0; i < count; ++i) print_line();
}

void Screen::new_row() {
  terminal_.end_row();
  column_ = 0;
}

void Screen::banner(BannerForm form) {
  clear();
  print_line();
  set_colour(Colour::green);
  print_line(star_row);
  print(left_border);
  set_colour(Colour::light_grey);
  print(title);
  set_colour(Colour::green);
  if (form == BannerForm::title_and_subtitle) {
    print_line("  *****");
    print(left_border);
    set_colour(Colour::red);
    print(subtitle);
    set_colour(Colour::green);
  }
  print_line("  ***** ");
  print_line(star_row);
  set_colour(Colour::light_grey);
}

void Screen::hot_key_line(std::initializer_list<HotKeyPiece> pieces) {
  for (const HotKeyPiece& piece : pieces) {
    // Each piece is printed by itself, so a row breaks between pieces rather than inside one that
    // fits a row.
    if (piece.is_key) {
      set_colour(Colour::yellow);
      print(ascii_upper(piece.text));
      set_colour(Colour::light_grey);
    } else {
      print(piece.text);
    }
  }
  new_row();
}

char Screen::hot_key_wait(std::string_view letters) {
  for (;;) {
    const std::optional<std::string> key = terminal_.read_key();
    if (!key) throw InputEnded{};
    if (key->size() != 1) continue;  // extended keys are never an answer
    const char letter = ascii_upper(*key).front();
    if (letter != '\0' && letters.find(letter) != std::string_view::npos) return letter;
  }
}

std::string Screen::line_input(std::string_view prompt) {
  for (;;) {
    print(prompt);
    print("? ");
    const std::optional<std::string> typed = terminal_.read_line();
    if (!typed) throw InputEnded{};
    // The user's Enter has already moved the cursor to a new row, so only the count is reset;
    // new_row would add an empty row.
    column_ = 0;
    // An empty line is one empty item and is returned, not asked again.
    if (std::optional<std::string> item = line_item(*typed)) return *item;
    print_line("Redo from start");
  }
}

void Screen::sign_off(int blank_lines_before) {
  set_colour(Colour::light_grey);
  // On an open row the first of these only ends it: after "x", a count of 2 leaves one empty row.
  blank_lines(blank_lines_before);
  print("  Check your six !");
  print("     _________________________");
  print_line("       Orvandel");
}

bool Screen::wait_any_key() { return terminal_.read_key().has_value(); }

std::optional<std::string> line_item(std::string_view typed) {
  auto is_blank = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t at = 0;
  while (at < typed.size() && is_blank(typed[at])) ++at;
  std::string item;
  if (at < typed.size() && typed[at] == '"') {
    const std::size_t close = typed.find('"', at + 1);
    // Without a closing quote the rest of the line is the item, commas and trailing blanks
    // included: "a,b after a lone quote gives a,b.
    if (close == std::string_view::npos) return std::string(typed.substr(at + 1));
    item = typed.substr(at + 1, close - at - 1);
    at = close + 1;
    while (at < typed.size() && is_blank(typed[at])) ++at;
    if (at != typed.size()) return std::nullopt;
    return item;
  }
  // Outside quotes any comma means a second item, even an empty one, so "10/05/40," is refused.
  const std::size_t comma = typed.find(',', at);
  if (comma != std::string_view::npos) return std::nullopt;
  item = typed.substr(at);
  while (!item.empty() && is_blank(item.back())) item.pop_back();
  return item;
}

}  // namespace korvale
