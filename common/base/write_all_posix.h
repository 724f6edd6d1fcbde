#pragma once

// A write that writes everything, for files, pipes and terminals alike.

#include <cstddef>

namespace korvale {

/// Writes all the bytes to a descriptor: a signal in between goes on
/// writing, and a descriptor in non-blocking mode (a program run before may
/// leave a terminal so) is waited for. False on an error, with errno telling
/// it. Async-signal-safe, so a clean-up step may write with it.
bool write_all(int descriptor, const char* bytes, std::size_t size);

}  // namespace korvale
