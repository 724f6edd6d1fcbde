#include "system.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

#include "fatal_error.h"

namespace korvale {

void lock_simulator_folder(System& system, const std::string& simulator) {
  // The folders were checked just before; a folder gone since then is locked
  // by its text, which fails as the folder cannot be opened.
  const FoundOperand found = system.folder.names.find(simulator);
  const std::string& folder = found.kind == FoundOperand::Kind::folder ? found.folder : simulator;
  if (!system.locks.lock(folder)) {
    throw FatalError(
        " Another set-up or restore is running on this simulator folder: let it end, then run this program "
        "again.");
  }
  pause_for_test("locked");
}

void pause_for_test(std::string_view point) {
  const char* setting = std::getenv("KORVALE_TEST_PAUSE");
  if (setting == nullptr) return;
  const std::string_view text(setting);
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || text.substr(0, colon) != point) return;
  const std::filesystem::path folder(std::string(text.substr(colon + 1)));
  std::ofstream(folder / "paused").put('\n');
  std::error_code error;
  while (!std::filesystem::exists(folder / "go", error))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

}  // namespace korvale
