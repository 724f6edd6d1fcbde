#pragma once

// The outcome of a step of file work: done, or failed with its reason, a
// short text for the screen ("No space left on device").

#include <optional>
#include <string>
#include <utility>

namespace korvale {

class [[nodiscard]] Status {
 public:
  static Status done() { return Status(); }
  static Status failed(std::string reason) { return Status(std::move(reason)); }

  bool ok() const { return !reason_; }
  /// For a step of tidying whose failure changes nothing the caller relies
  /// on: it is tried again by the next run.
  void ignore_failure() const {}
  /// The reason of a failed step; empty for one that was done.
  const std::string& reason() const { return reason_ ? *reason_ : no_reason(); }

 private:
  Status() = default;
  explicit Status(std::string reason) : reason_(std::move(reason)) {}
  static const std::string& no_reason() {
    static const std::string none;
    return none;
  }

  std::optional<std::string> reason_;
};

}  // namespace korvale
