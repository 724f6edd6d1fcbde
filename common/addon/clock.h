#pragma once

#include <chrono>
#include <memory>

namespace korvale {

/// The time of day, which seeds every random draw.
class Clock {
 public:
  virtual ~Clock() = default;
  /// Time since midnight at the clock's full resolution.
  virtual std::chrono::nanoseconds time_of_day() = 0;
};

std::unique_ptr<Clock> make_system_clock();

}  // namespace korvale
