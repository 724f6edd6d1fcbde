/*
 * Gathers output bytes into a line until '\n' and keeps the latest one with more than blanks in
 * it.
 */
#include "commands/last_line.h"

#include "base/text.h"

namespace korvale {

void LastLine::add(std::string_view bytes) {
  for (const char c : bytes) {
    if (c == '\n') {
      end_line();
    } else {
      current_ += c;
    }
  }
}

std::string LastLine::line() {
  end_line();
  return last_;
}

void LastLine::end_line() {
  constexpr std::string_view blanks = " \t\r";
  const std::size_t start = current_.find_first_not_of(blanks);
  // A line of blanks alone leaves last_ as it was.
  if (start != std::string::npos) {
    const std::size_t end = current_.find_last_not_of(blanks);
    last_ = printable(std::string_view(current_).substr(start, end - start + 1));
  }
  current_.clear();
}

}  // namespace korvale
