/*
 * Drives StreamInput with scripted input and compares the keys and lines it returns. A reader
 * hands out prepared chunks, capped at a block size, and counts its calls, so the tests can check
 * both what was read and how often the stream was asked. A table of cases runs the same steps at
 * several block sizes, since where a block ends must not change an answer. The remaining tests pin
 * down when a read goes to the stream and how an error ends the input.
 */
#include "console/stream_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace korvale {
namespace {

// Hands out the input in pieces, as a pipe does when the other side writes
// them one by one, and counts how often it is asked.
class ChunkedReader {
 public:
  ChunkedReader(std::vector<std::string> chunks, std::size_t block_limit, long end_result = 0)
      : chunks_(chunks.begin(), chunks.end()), block_limit_(block_limit), end_result_(end_result) {}

  StreamInput::ReadFunction function() {
    // The lambda keeps a pointer to this reader, so the reader must outlive the StreamInput that
    // calls it; the tests declare it first.
    return [this](char* buffer, std::size_t size) -> long {
      ++calls_;
      if (chunks_.empty()) {
        ++calls_after_end_;
        return end_result_;
      }
      std::string& chunk = chunks_.front();
      // One call never joins two chunks, and a chunk longer than the limit is spread over several
      // calls. An empty chunk gives a count of 0, which StreamInput takes as the end, whatever
      // end_result_ says.
      const std::size_t count = std::min({size, block_limit_, chunk.size()});
      std::memcpy(buffer, chunk.data(), count);
      chunk.erase(0, count);
      if (chunk.empty()) chunks_.pop_front();
      return static_cast<long>(count);
    };
  }

  int calls() const { return calls_; }
  int calls_after_end() const { return calls_after_end_; }

 private:
  std::deque<std::string> chunks_;
  std::size_t block_limit_;
  long end_result_;
  int calls_ = 0;
  int calls_after_end_ = 0;
};

struct Step {
  char operation;  // 'k' read_key, 'l' read_line
  std::optional<std::string> result;
};

struct Case {
  const char* name;
  std::string input;
  std::vector<Step> steps;
};

const auto end = std::nullopt;

// Many cases turn on after_key_ in StreamInput. In "F\n\nx\n" the key F lets the next read_line()
// skip one "\n", so the second "\n" gives an empty line. In "\n\nx\n" the key is the line end
// itself, nothing is skipped, and the second "\n" again gives the empty line.
const std::vector<Case> cases = {
    {"every byte is a key, line ends too",
     "ab\r\n",
     {{'k', "a"}, {'k', "b"}, {'k', "\r"}, {'k', "\n"}, {'k', end}}},
    {"LF lines", "one\ntwo\n", {{'l', "one"}, {'l', "two"}, {'l', end}}},
    {"CRLF lines", "one\r\ntwo\r\n", {{'l', "one"}, {'l', "two"}, {'l', end}}},
    {"CR lines", "one\rtwo\r", {{'l', "one"}, {'l', "two"}, {'l', end}}},
    {"empty lines of each kind", "\n\r\n\r", {{'l', ""}, {'l', ""}, {'l', ""}, {'l', end}}},
    {"CR then CRLF is two lines", "a\r\r\nb\n", {{'l', "a"}, {'l', ""}, {'l', "b"}, {'l', end}}},
    {"partial last line", "one\ntwo", {{'l', "one"}, {'l', "two"}, {'l', end}, {'l', end}}},
    {"empty input", "", {{'l', end}, {'k', end}, {'l', end}}},
    {"keys after a line, then the end", "ab\ncd", {{'l', "ab"}, {'k', "c"}, {'k', "d"}, {'k', end}}},
    {"answers one per line",
     "12/05/40\nF\nA\n12/05/40\n",
     {{'l', "12/05/40"}, {'k', "F"}, {'k', "\n"}, {'k', "A"}, {'l', "12/05/40"}, {'l', end}}},
    {"CRLF after a key is skipped whole", "F\r\n10/05/40\r\n", {{'k', "F"}, {'l', "10/05/40"}, {'l', end}}},
    {"CR after a key is skipped", "F\r10/05/40\r", {{'k', "F"}, {'l', "10/05/40"}, {'l', end}}},
    {"only one line end is skipped", "F\n\nx\n", {{'k', "F"}, {'l', ""}, {'l', "x"}, {'l', end}}},
    {"no skip when the key is not followed by a line end", "Fx\n", {{'k', "F"}, {'l', "x"}, {'l', end}}},
    {"a line read after a line is not skipped", "a\n\nb\n", {{'l', "a"}, {'l', ""}, {'l', "b"}}},
    {"Enter as a key is the answer's own line end", "\n\nx\n", {{'k', "\n"}, {'l', ""}, {'l', "x"}}},
    {"the LF of a CR key is skipped", "\r\nx\n", {{'k', "\r"}, {'l', "x"}}},
    {"a key at the end of the input", "F\n", {{'k', "F"}, {'l', end}, {'k', end}}},
    {"bytes of any value are kept", std::string("\xe9\x01\0z\n", 5), {{'l', std::string("\xe9\x01\0z", 4)}}},
};

TEST(StreamInput, KeysAndLinesInBlocksOfAnySize) {
  for (const Case& test : cases) {
    // With blocks of 1 the "\r" of a CRLF arrives without its "\n", so read_line() must fetch
    // another block to tell CRLF from CR; 4096 hands over each input whole.
    for (std::size_t block_limit : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4096}}) {
      SCOPED_TRACE(std::string(test.name) + ", blocks of " + std::to_string(block_limit));
      ChunkedReader reader({test.input}, block_limit);
      StreamInput input(reader.function());
      for (std::size_t i = 0; i < test.steps.size(); ++i) {
        const Step& step = test.steps[i];
        SCOPED_TRACE("step " + std::to_string(i + 1));
        EXPECT_EQ(step.operation == 'k' ? input.read_key() : input.read_line(), step.result);
      }
      EXPECT_LE(reader.calls_after_end(), 1) << "asked the stream again after its end";
    }
  }
}

// A pipe fed by a person or a script blocks until the next answer comes, so
// nothing may be read ahead of the line end or the key that completes a read.
TEST(StreamInput, ReturnsAsSoonAsTheAnswerHasArrived) {
  ChunkedReader reader({"12/05/40\n", "F", "\nA", "\n12/05/40\n"}, 4096);
  StreamInput input(reader.function());
  EXPECT_EQ(input.read_line(), "12/05/40");
  EXPECT_EQ(reader.calls(), 1);
  EXPECT_EQ(input.read_key(), "F");
  EXPECT_EQ(reader.calls(), 2);
  EXPECT_EQ(input.read_key(), "\n");
  EXPECT_EQ(input.read_key(), "A");
  EXPECT_EQ(reader.calls(), 3);
  // The key A left a line end to skip: the fourth chunk starts with that "\n" and then holds the
  // whole line, so one more call is enough.
  EXPECT_EQ(input.read_line(), "12/05/40");
  EXPECT_EQ(reader.calls(), 4);
}

TEST(StreamInput, ReadsWholeBlocks) {
  ChunkedReader reader({"a\nb\nc\nd\nFGB"}, 4096);
  StreamInput input(reader.function());
  for (const char* line : {"a", "b", "c", "d"}) EXPECT_EQ(input.read_line(), line);
  for (const char* key : {"F", "G", "B"}) EXPECT_EQ(input.read_key(), key);
  EXPECT_EQ(reader.calls(), 1);
}

TEST(StreamInput, AReadErrorEndsTheInput) {
  ChunkedReader reader({"ab\ncd"}, 4096, -1);
  StreamInput input(reader.function());
  EXPECT_EQ(input.read_line(), "ab");
  // The failing read comes while "cd" is being gathered; the bytes already taken are still
  // returned as a line, and the end shows only at the next read.
  EXPECT_EQ(input.read_line(), "cd");
  EXPECT_EQ(input.read_line(), std::nullopt);
  EXPECT_EQ(input.read_key(), std::nullopt);
  EXPECT_EQ(reader.calls_after_end(), 1);
}

}  // namespace
}  // namespace korvale
