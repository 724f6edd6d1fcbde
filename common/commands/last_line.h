#pragma once

// The last line an outside interpreter printed: what it said last is why a
// line failed ("Access is denied.", "The system cannot find the file
// specified." and the like).

#include <string>
#include <string_view>

namespace korvale {

/// Takes the output in pieces as it comes and keeps the last line with more
/// than blanks in it, without its blanks, "\r" and control bytes (printable).
class LastLine {
 public:
  void add(std::string_view bytes);
  /// The last such line so far, the unended one included.
  std::string line();

 private:
  void end_line();

  std::string current_;
  std::string last_;
};

}  // namespace korvale
