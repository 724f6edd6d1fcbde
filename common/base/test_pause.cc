/*
 * Stops the program at a named point, through two files in a folder that the environment gives.
 */
#include "base/test_pause.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

namespace korvale {

void pause_for_test(std::string_view point) {
  const char* setting = std::getenv("KORVALE_TEST_PAUSE");
  if (setting == nullptr) return;
  const std::string_view text(setting);
  // Only the first colon splits, so the folder may hold colons of its own.
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || text.substr(0, colon) != point) return;
  const std::filesystem::path folder(std::string(text.substr(colon + 1)));
  std::ofstream(folder / "paused").put('\n');
  std::error_code error;
  // With an error code, a failed look counts as "not there yet" instead of throwing.
  while (!std::filesystem::exists(folder / "go", error))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

}  // namespace korvale
