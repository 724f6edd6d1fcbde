#pragma once

// The error that stops a program at once: every layer throws it, the program
// layer shows it (run_guarded in fatal.h).

#include <stdexcept>
#include <string>
#include <utility>

namespace korvale {

class FatalError : public std::runtime_error {
 public:
  /// `cause`, when given, is shown on rows of its own after the message, one
  /// for each part of it that "\n" separates.
  explicit FatalError(const std::string& message, std::string cause = {})
      : std::runtime_error(message), cause_(std::move(cause)) {}

  const std::string& cause() const { return cause_; }

 private:
  std::string cause_;
};

}  // namespace korvale
