/*
 * Runs StreamTerminal between a scripted input and a recorder of its writes, and checks the text
 * drawn, the answers read and when output leaves the buffer. The table cases draw and read through
 * the Terminal interface and are run with LF and CRLF row ends. The other tests look at the timing
 * of writes: a prompt is out before the program waits, and rows are gathered until a flush or the
 * terminal's destruction.
 */
#include "console/stream_terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvale {
namespace {

// The two ends of the console: an input handed out in the pieces given, as
// a pipe does when the other side writes them one by one, and every write
// kept, with what had been written by the time of each read.
class Streams {
 public:
  explicit Streams(std::vector<std::string> pieces) : pieces_(std::move(pieces)) {}

  StreamInput::ReadFunction reader() {
    return [this](char* buffer, std::size_t size) -> long {
      // Taken before the check for the end, so the read that finds the end leaves an entry too.
      shown_at_reads_.push_back(output());
      if (next_ == pieces_.size()) return 0;
      std::string& piece = pieces_[next_];
      const std::size_t count = std::min(size, piece.size());
      std::memcpy(buffer, piece.data(), count);
      piece.erase(0, count);
      if (piece.empty()) ++next_;
      return static_cast<long>(count);
    };
  }

  StreamTerminal::WriteFunction writer() {
    return [this](std::string_view bytes) { writes_.emplace_back(bytes); };
  }

  std::string output() const {
    std::string all;
    for (const std::string& piece : writes_) all += piece;
    return all;
  }
  const std::vector<std::string>& writes() const { return writes_; }
  const std::vector<std::string>& shown_at_reads() const { return shown_at_reads_; }

 private:
  std::vector<std::string> pieces_;
  std::size_t next_ = 0;
  std::vector<std::string> writes_;
  std::vector<std::string> shown_at_reads_;
};

// Turns the end of the input into a text, so that a case can list it among the answers it expects
// and tell it from an empty line.
std::string shown(const std::optional<std::string>& text) { return text ? *text : "{end}"; }

// Expected texts write the row end as '|'.
std::string with_row_end(std::string_view text, std::string_view row_end) {
  std::string out;
  for (char c : text) {
    if (c == '|') {
      out += row_end;
    } else {
      out += c;
    }
  }
  return out;
}

struct Case {
  const char* name;
  std::string input;
  // Draws and reads; what it reads goes into the list.
  std::function<void(Terminal&, std::vector<std::string>&)> run;
  std::vector<std::string> read;
  // Each '|' becomes the row end of the run, so no case can draw a '|' of its own.
  std::string output;
};

const std::vector<Case> cases = {
    {"no colours, and a clear only ends a begun row",
     "",
     [](Terminal& t, std::vector<std::string>&) {
       t.clear();
       t.set_colour(Colour::yellow);
       t.write("Side");
       t.clear();
       t.clear();
       t.set_colour(Colour::green);
       t.write("? ");
       t.end_row();
       t.clear();
       t.write("Bye");
     },
     {},
     "Side|? |Bye"},
    {"a key, then the line after its line end",
     "F\n12/05/40\n",
     [](Terminal& t, std::vector<std::string>& read) {
       t.write("Side? ");
       read.push_back(shown(t.read_key()));
       t.end_row();
       t.write("Date? ");
       // The line end after F is skipped by this read; end_row() above only wrote to the output.
       read.push_back(shown(t.read_line()));
       t.write("Again? ");
       read.push_back(shown(t.read_line()));
     },
     {"F", "12/05/40", "{end}"},
     "Side? |Date? 12/05/40|Again? "},
    {"every byte is a key, the text's bytes go out as they are",
     "\xe9\r\n",
     [](Terminal& t, std::vector<std::string>& read) {
       t.write("\xe9t\xe9 \x80");
       for (int i = 0; i < 4; ++i) read.push_back(shown(t.read_key()));
     },
     {"\xe9", "\r", "\n", "{end}"},
     "\xe9t\xe9 \x80"},
    {"the piped line is echoed with its control bytes shown as '?'",
     "a\x1b[2J\x07z\r\n",
     [](Terminal& t, std::vector<std::string>& read) {
       t.write("? ");
       // ESC and BEL are replaced in the echo only; the line returned keeps them.
       read.push_back(shown(t.read_line()));
       t.write("next");
     },
     {"a\x1b[2J\x07z"},
     "? a?[2J?z|next"},
    {"a line without its line end at the end of the input",
     "12/05/40",
     [](Terminal& t, std::vector<std::string>& read) {
       read.push_back(shown(t.read_line()));
       // Finds the end and echoes nothing, so the output has one row end, not two.
       read.push_back(shown(t.read_line()));
     },
     {"12/05/40", "{end}"},
     "12/05/40|"},
};

TEST(StreamTerminal, DrawsPlainTextAndReadsTheStream) {
  for (const Case& test : cases) {
    for (std::string_view row_end : {"\n", "\r\n"}) {
      SCOPED_TRACE(std::string(test.name) + (row_end.size() == 1 ? ", LF rows" : ", CRLF rows"));
      Streams streams({test.input});
      std::vector<std::string> read;
      {
        // The inner scope destroys the terminal before the output is compared; text drawn last,
        // such as "Bye", reaches the stream only through the destructor's flush, which adds no row
        // end.
        StreamTerminal terminal(streams.reader(), streams.writer(), std::string(row_end));
        test.run(terminal, read);
      }
      EXPECT_EQ(read, test.read);
      EXPECT_EQ(streams.output(), with_row_end(test.output, row_end));
    }
  }
}

// A person or a script answering through a pipe must see the question before
// the program waits for the answer.
TEST(StreamTerminal, WhatWasDrawnIsOutBeforeEachRead) {
  Streams streams({"12/05/40\n", "F"});
  StreamTerminal terminal(streams.reader(), streams.writer(), "\n");
  terminal.write("Date? ");
  EXPECT_EQ(terminal.read_line(), "12/05/40");
  terminal.write("Side? ");
  EXPECT_EQ(terminal.read_key(), "F");
  terminal.write("Again? ");
  EXPECT_EQ(terminal.read_key(), std::nullopt);
  // The key F is missing from the third entry because read_key() echoes nothing, while read_line()
  // writes its line and ends the row.
  const std::vector<std::string> expected = {"Date? ", "Date? 12/05/40\nSide? ",
                                             "Date? 12/05/40\nSide? Again? "};
  EXPECT_EQ(streams.shown_at_reads(), expected);
}

TEST(StreamTerminal, WritesInFewPiecesAndAllAtTheEnd) {
  Streams streams({});
  auto terminal = std::make_unique<StreamTerminal>(streams.reader(), streams.writer(), "\r\n");
  // Each row is 8 bytes and a "\r\n", so 20 rows make 200 bytes, far below output_limit, and
  // nothing is written on the way.
  for (int row = 0; row < 20; ++row) {
    terminal->write("COPY a b");
    terminal->end_row();
  }
  EXPECT_TRUE(streams.writes().empty()) << "written before a flush";
  terminal->flush();
  EXPECT_EQ(streams.writes().size(), 1u);
  terminal->write("Check your six !");
  terminal.reset();
  // Stops the test here if the second write is missing, since the next check reads writes()[1].
  ASSERT_EQ(streams.writes().size(), 2u);
  EXPECT_EQ(streams.writes()[1], "Check your six !");
}

}  // namespace
}  // namespace korvale
