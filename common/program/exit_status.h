#pragma once

// The exit statuses of the programs.

namespace korvale {

/// Every ordinary end; a run in which a command line failed; a fatal error,
/// or input that ended.
inline constexpr int exit_ok = 0;
inline constexpr int exit_commands_failed = 1;
inline constexpr int exit_fatal = 2;

}  // namespace korvale
