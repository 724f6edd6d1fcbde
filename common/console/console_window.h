#pragma once

// Whether the console window a program runs in closes when the program ends.
// A window that Windows opened for the program alone (a double click, a
// shortcut) does, and takes the closing screen with it; a command window or
// a terminal stays open.

namespace korvale {

/// True when the program is the only process of its console and reads and
/// writes that console. Asked at the start, before the program starts any
/// other program on its console. Always false on POSIX, where the terminal
/// belongs to the shell that started the program.
bool console_window_closes_at_exit();

/// Drops the keys typed so far, so that a key pressed before the last screen
/// appeared does not close the window at once.
void drop_typed_keys();

}  // namespace korvale
