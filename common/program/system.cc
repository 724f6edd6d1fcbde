#include "system.h"

#include <string>

#include "fatal_error.h"
#include "test_pause.h"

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

}  // namespace korvale
