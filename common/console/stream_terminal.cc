/*
 * Gathers drawn text in out_ and passes it on at output_limit, on clear(), before each read, after
 * an echoed line and on destruction. row_begun_ tells whether text was written since the last row
 * end, so that clear() ends only such a row.
 */
#include "console/stream_terminal.h"

#include <utility>

#include "base/text.h"

namespace korvale {

StreamTerminal::StreamTerminal(StreamInput::ReadFunction read, WriteFunction write, std::string row_end)
    : input_(std::move(read)), write_(std::move(write)), row_end_(std::move(row_end)) {}

StreamTerminal::~StreamTerminal() { flush(); }

void StreamTerminal::clear() {
  if (row_begun_) put(row_end_);
  row_begun_ = false;
  flush();
}

void StreamTerminal::set_colour(Colour) {}

void StreamTerminal::write(std::string_view text) {
  if (text.empty()) return;
  put(text);
  row_begun_ = true;
}

void StreamTerminal::end_row() {
  put(row_end_);
  row_begun_ = false;
}

std::optional<std::string> StreamTerminal::read_key() {
  flush();
  return input_.read_key();
}

std::optional<std::string> StreamTerminal::read_line() {
  flush();
  std::optional<std::string> line = input_.read_line();
  if (line) {
    write(printable(*line));
    end_row();
    flush();
  }
  return line;
}

void StreamTerminal::flush() {
  if (out_.empty()) return;
  // write_ gets a view into out_, so out_ is emptied only after the call.
  write_(out_);
  out_.clear();
}

void StreamTerminal::put(std::string_view bytes) {
  out_ += bytes;
  if (out_.size() >= output_limit) flush();
}

}  // namespace korvale
