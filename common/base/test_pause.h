#pragma once

// A test hook, out of the way of every real run: it lets a test act at a
// known point of a running program (start a second one, send a signal).

#include <string_view>

namespace korvale {

/// When the environment variable KORVALE_TEST_PAUSE is "<point>:<folder>"
/// and names `point`, makes the file "paused" in that folder and waits until
/// a file "go" stands beside it. Points: "locked" (the simulator folder just
/// locked), "restoring" (restore has put the first kept file back).
void pause_for_test(std::string_view point);

}  // namespace korvale
