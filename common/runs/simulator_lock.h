#pragma once

// The lock every build takes besides its own, so that a native program and a
// Windows one, under Wine in any prefix or on Windows, exclude each other on
// one simulator folder: one byte of the simulator's program EAW.EXE, far past
// its end, locked for writing (on Windows LockFileEx, which Wine carries out
// as a POSIX record lock of the file; natively that record lock). The file
// is opened, never written: its bytes and times stay as they are, and the
// system lets go of the lock when the process ends in any way.

#include <cstdint>
#include <string_view>

namespace korvale {

/// The file whose byte is locked, in the simulator folder, in any letter case.
inline constexpr std::string_view simulator_program = "EAW.EXE";

/// The byte locked: 1 TiB into the file, which no EAW.EXE reaches, so no
/// read of the program meets the lock.
inline constexpr std::uint64_t simulator_lock_offset = std::uint64_t{1} << 40;

}  // namespace korvale
