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
              options.dry_run ? &dry_run_ : nullptr,
              options.dry_run ? options.listing : std::string()} {}

std::optional<std::string> host_folder(NameLookup& names, const std::string& simulator) {
  FoundOperand found = names.find(simulator);
  if (found.kind != FoundOperand::Kind::folder) return std::nullopt;
  return std::move(found.folder);
}

namespace {

/// Who holds the lock, as the run log tells it: the run it ends with, which
/// has no end yet; none when the log tells of no such run.
std::optional<std::string> lock_holder(LogFile& log, const std::optional<std::string>& host) {
  if (!host) return std::nullopt;
  const std::optional<LoggedRun> run = last_run_without_end(log, *host);
  // A stamp is "2026-05-15 14:03:09": the day is told when it is not today.
  constexpr std::size_t date_length = 10;
  if (!run || run->program.empty() || run->started.size() <= date_length) return std::nullopt;
  const std::string date = run->started.substr(0, date_length);
  const std::string time = run->started.substr(date_length + 1);
  const bool today = log.now().substr(0, date_length) == date;
  return "A " + run->program + " started " + (today ? "" : "on " + date + " ") + "at " + time;
}

}  // namespace

void lock_simulator_folder(System& system, const std::string& simulator,
                           const std::optional<std::string>& host) {
  const std::string& folder = host ? *host : simulator;
  if (!system.locks.lock(folder)) {
    if (const std::optional<std::string> holder = lock_holder(system.log.file(), host)) {
      throw FatalError(" " + *holder + " holds this simulator folder:",
                       " let it end, then run this program again.");
    }
    throw FatalError(
        " Another set-up or restore is running on this simulator folder: let it end, then run this program "
        "again.");
  }
  pause_for_test("locked");
}

}  // namespace korvale
