/*
 * Takes the system clock's time since its epoch modulo one day, so the day it measures starts at
 * midnight UTC, not local midnight.
 */
#include "addon/clock.h"

namespace korvale {

namespace {

class SystemClock : public Clock {
 public:
  std::chrono::nanoseconds time_of_day() override {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch % std::chrono::days(1));
  }
};

}  // namespace

std::unique_ptr<Clock> make_system_clock() { return std::make_unique<SystemClock>(); }

}  // namespace korvale
