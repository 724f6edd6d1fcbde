#include "program/system.h"

#include <string>
#include <utility>

#include "base/fatal_error.h"
#include "base/test_pause.h"

namespace korvale {

Composition::Composition(const Backends& backends, Terminal& terminal, RunOptions options)
    : screen_(terminal),
      keeping_(backends.interpreter, backends.names, backends.store),
      dry_run_(backends.names, std::string(backends.interpreter.unsafe_characters())),
      // A dry run changes nothing that a notice should tell of.
      log_(backends.log,
           [&notice = backends.notice, options](std::string_view text) {
             if (!options.dry_run) notice.arm(text);
           }),
      system_{screen_,
              backends.files,
              // Every line first keeps in the store of originals what it
              // will change; a dry run looks at the folders as they are.
              options.dry_run ? static_cast<Interpreter&>(dry_run_) : keeping_,
              {backends.names, backends.store},
              backends.clock,
              backends.locks,
              log_,
              options.dry_run ? &dry_run_ : nullptr} {}

std::optional<std::string> host_folder(NameLookup& names, const std::string& simulator) {
  FoundOperand found = names.find(simulator);
  if (found.kind != FoundOperand::Kind::folder) return std::nullopt;
  return std::move(found.folder);
}

void lock_simulator_folder(System& system, const std::string& simulator,
                           const std::optional<std::string>& host) {
  const std::string& folder = host ? *host : simulator;
  if (!system.locks.lock(folder)) {
    throw FatalError(
        " Another set-up or restore is running on this simulator folder: let it end, then run this program "
        "again.");
  }
  pause_for_test("locked");
}

}  // namespace korvale
