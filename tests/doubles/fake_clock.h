#pragma once

#include <chrono>

#include "addon/clock.h"

namespace korvale::testing {

/// A clock that moves on by a fixed step at every reading and counts them.
class FakeClock : public Clock {
 public:
  explicit FakeClock(std::chrono::nanoseconds start = std::chrono::hours(10),
                     std::chrono::nanoseconds step = std::chrono::nanoseconds(1))
      : now_(start), step_(step) {}

  std::chrono::nanoseconds time_of_day() override {
    ++readings;
    const auto reading = now_;
    now_ += step_;
    return reading;
  }

  int readings = 0;

 private:
  std::chrono::nanoseconds now_;
  std::chrono::nanoseconds step_;
};

}  // namespace korvale::testing
