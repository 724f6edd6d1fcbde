/*
 * Plays a scripted user and records the screen as text. Input queued by the typing methods is
 * taken from the front of one queue by read_key and read_line, and drawing calls append to one
 * transcript. An empty queue gives nullopt rather than waiting.
 */
#include "doubles/fake_terminal.h"

namespace korvale::testing {

void FakeTerminal::type_keys(std::string_view keys) {
  for (char key : keys) input_.push_back({false, std::string(1, key)});
}

void FakeTerminal::press_extended(char second) { input_.push_back({false, std::string{'\0', second}}); }

void FakeTerminal::type_line(std::string line) { input_.push_back({true, std::move(line)}); }

void FakeTerminal::clear() {
  // A row still open is closed first, so that the clear mark stands on a row of its own.
  if (!transcript_.empty() && transcript_.back() != '\n') transcript_ += "$\n";
  transcript_ += "{clear}\n";
}

void FakeTerminal::set_colour(Colour colour) { colour_ = colour; }

void FakeTerminal::write(std::string_view text) {
  if (text.empty()) return;
  // The mark waits for text to be drawn, so a colour set and changed back before any write leaves
  // no trace.
  if (colour_ != drawn_colour_) {
    transcript_ += "{" + std::to_string(static_cast<int>(colour_)) + "}";
    drawn_colour_ = colour_;
  }
  transcript_ += text;
}

void FakeTerminal::end_row() { transcript_ += "$\n"; }

std::optional<std::string> FakeTerminal::read_key() {
  // A line given where a key is read is taken key by key, then Enter.
  if (input_.empty()) return std::nullopt;
  Input& next = input_.front();
  if (next.is_line) {
    if (next.text.empty()) {
      input_.pop_front();
      return "\r";
    }
    std::string key(1, next.text.front());
    // The shortened line stays at the front: "ab" gives "a", "b" and, once empty, "\r", while a
    // read_line in between gets what is left.
    next.text.erase(0, 1);
    return key;
  }
  std::string key = next.text;
  input_.pop_front();
  return key;
}

std::optional<std::string> FakeTerminal::read_line() {
  if (input_.empty()) return std::nullopt;
  Input next = input_.front();
  input_.pop_front();
  write(next.text);  // the terminal echoes what is typed
  end_row();
  return next.text;
}

std::string FakeTerminal::last_screen() const {
  const std::string marker = "{clear}\n";
  const std::size_t at = transcript_.rfind(marker);
  return at == std::string::npos ? transcript_ : transcript_.substr(at + marker.size());
}

}  // namespace korvale::testing
