#include "restore/run.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/fatal_error.h"
#include "program/fatal.h"
#include "program/program.h"
#include "program/set_up_status.h"
#include "store/store.h"

namespace korvale::restore {

namespace {

// The blank rows below the banner and before the sign-off, alike on every
// screen.
constexpr int rows_below_banner = 2;
constexpr int rows_before_sign_off = 1;

std::string file_count(int count) { return std::to_string(count) + (count == 1 ? " file" : " files"); }

void show_red(Screen& screen, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  screen.set_colour(Colour::red);
  for (const std::string& line : lines) screen.print_line(" " + line);
  screen.set_colour(Colour::light_grey);
}

void show_left_alone(Screen& screen, const Store::Plan& plan) {
  if (plan.left_alone.empty()) return;
  screen.blank_lines(1);
  screen.print_line(" Left alone, as nothing shows the add-on made them:");
  for (const std::string& name : plan.left_alone) screen.print_line("  " + name);
}

void show_set_aside(Screen& screen, const Store::Outcome& outcome) {
  if (outcome.set_aside.empty()) return;
  screen.print_line(" Moved into Korvale set aside, as nothing proves the add-on wrote them:");
  for (const std::string& name : outcome.set_aside) screen.print_line("  " + name);
}

/// The files that failed, one row per cause: the file's name when it is the
/// only one, else their count.
void show_failures(Screen& screen, const Store::Outcome& outcome) {
  struct Cause {
    std::string reason;
    std::string first;
    int count = 0;
  };
  std::vector<Cause> causes;
  for (const auto& [name, reason] : outcome.failures) {
    auto cause = std::find_if(causes.begin(), causes.end(), [&](const Cause& c) { return c.reason == reason; });
    if (cause == causes.end()) cause = causes.insert(causes.end(), Cause{reason, name, 0});
    ++cause->count;
  }
  screen.set_colour(Colour::red);
  screen.print_line(" Warning : these files could not be restored :");
  for (const Cause& cause : causes)
    screen.print_line("  " + (cause.count == 1 ? cause.first : file_count(cause.count)) + ": " + cause.reason);
  screen.set_colour(Colour::light_grey);
}

/// Restore works only in a simulator folder that is there.
void require_simulator_folder(const Started& started) {
  if (!started.host) {
    throw FatalError("Path not found",
                     "The simulator folder in ListOR.fil does not exist: " + started.folders.simulator);
  }
}

/// Whether a failure to make a file is for want of room on the disk, in the
/// words of POSIX or of Windows.
bool for_want_of_room(std::string_view reason) {
  for (const std::string_view words : {"No space left", "Disk quota", "not enough space", "disk is full"}) {
    if (reason.find(words) != std::string_view::npos) return true;
  }
  return false;
}

/// What stops the set-ups before their first question stops restore before
/// its question: a simulator folder that cannot be written. restore needs no
/// room on the disk (a kept file goes back by a rename), so a full disk does
/// not stop it.
void check_writable(System& system, const Started& started) {
  try {
    check_simulator_writable(system, started);
  } catch (const FatalError& error) {
    if (!for_want_of_room(error.what())) throw;
  }
}

/// What a restore would do, above its question.
void show_plan(Screen& screen, const Store::Plan& plan, const std::vector<std::string>& set_up) {
  // What the player is about to take back, as --status tells it.
  for (const std::string& row : set_up) screen.print_line(row);
  if (!plan.damage.empty()) {
    screen.print_line(" The list of the kept files is damaged:");
    screen.print_line("  " + plan.damage + ".");
    screen.print_line(" Restore can put back the " + file_count(plan.put_back) +
                      " the store holds; it cannot");
    screen.print_line(" tell which files the add-on brought, so it erases none.");
  } else {
    screen.print_line(" Restore will put back " + std::to_string(plan.put_back) +
                      " of the simulator's own files");
    screen.print_line(" and erase " + file_count(plan.erase) + " brought by the add-on.");
    if (plan.set_aside > 0) {
      screen.print_line(" It moves " + file_count(plan.set_aside) + " that nothing proves the add-on wrote");
      screen.print_line(" into the folder Korvale set aside.");
    }
  }
  if (!plan.lost.empty()) {
    screen.blank_lines(1);
    show_red(screen, plan.lost);
  }
  show_left_alone(screen, plan);
}

/// The names in rows, indented, each row broken where the screen would
/// break it.
void print_wrapped_names(Screen& screen, const std::vector<std::string>& names) {
  constexpr std::size_t last_column = 79;
  const std::string indent = "  ";
  std::string row = indent;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string name = names[i] + (i + 1 < names.size() ? "," : "");
    if (row.size() + 1 + name.size() > last_column && row.size() > indent.size()) {
      screen.print_line(row);
      row = indent;
    }
    row += (row.size() > indent.size() ? " " : "") + name;
  }
  screen.print_line(row);
}

/// After a restore with a damaged list: the files it left, as it could not
/// tell them, and the second question, whose answer is No unless Y is
/// pressed: to set the damaged store aside (renamed, nothing deleted), so
/// that the set-ups can run again.
void offer_to_set_aside(System& system, Store& store, const Store::Plan& plan) {
  Screen& screen = system.screen;
  if (plan.untold.empty()) {
    screen.print_line(" The damaged list cannot tell which files the add-on brought: none is erased.");
  } else {
    screen.print_line(" The damaged list cannot tell whose these files are, so they stay:");
    print_wrapped_names(screen, plan.untold);
  }
  screen.blank_lines(1);
  // The name is damaged_store_name.
  screen.print_line(" Set-ups stop on a damaged list. Set the store aside as Korvale originals");
  screen.hot_key_line(
      {" (damaged), deleting nothing, so that set-ups can run again <", key("Y"), "> or not <", key("N"), "> ? "});
  const bool aside = screen.hot_key_wait("YN\r\n") == 'Y';
  screen.print_line();
  if (!aside) {
    system.log.note("answered N: the damaged store is left as it is");
    screen.print_line(" The damaged store is left in Korvale originals.");
    return;
  }
  system.log.note("answered Y: set the damaged store aside");
  std::string name;
  if (const Status status = store.set_aside_damaged(name); !status.ok()) {
    screen.set_colour(Colour::red);
    screen.print_line(" The store could not be set aside: " + status.reason());
    screen.set_colour(Colour::light_grey);
    return;
  }
  screen.print_line(" The store is set aside as " + name + ": set-ups can run again.");
}

/// The closing screen of a restore that ran, and the run's exit status.
int show_outcome(System& system, Store& store, const Store::Plan& plan, const Store::Outcome& outcome,
                 std::size_t add_on_left) {
  Screen& screen = system.screen;
  screen.banner(BannerForm::title_only);
  screen.blank_lines(rows_below_banner);
  if (outcome.failures.empty()) {
    screen.print_line(" The simulator's own files are back: " + file_count(outcome.put_back) + " put back, " +
                      file_count(outcome.erased) + " erased.");
    show_set_aside(screen, outcome);
    if (add_on_left > 0) {
      // Kept as the simulator's own when the store was made: they were there
      // with the add-on's bytes, from the simulator itself or from set-ups
      // whose store was deleted.
      screen.blank_lines(1);
      screen.print_line(" " + file_count(static_cast<int>(add_on_left)) +
                        " in the folder have the same bytes as the add-on's. If set-ups");
      screen.print_line(" whose store was deleted left them, run restore again to erase them.");
    }
    if (!plan.damage.empty()) {
      screen.blank_lines(1);
      offer_to_set_aside(system, store, plan);
    }
    screen.sign_off(rows_before_sign_off);
    return exit_ok;
  }
  screen.print_line(" " + file_count(outcome.put_back) + " put back, " + file_count(outcome.erased) +
                    " erased.");
  show_set_aside(screen, outcome);
  screen.blank_lines(1);
  show_failures(screen, outcome);
  screen.blank_lines(1);
  screen.print_line(" The store keeps what is left: run restore again to finish.");
  system.log.end("finished, " + file_count(static_cast<int>(outcome.failures.size())) + " not restored");
  screen.sign_off(rows_before_sign_off);
  return exit_commands_failed;
}

/// The screen of a folder that holds nothing to restore.
int show_nothing_to_restore(Screen& screen, const Store::Plan& plan) {
  screen.print_line(" There is nothing to restore: this simulator folder holds no files");
  screen.print_line(" of the add-on's set-ups");
  show_left_alone(screen, plan);
  screen.sign_off(rows_before_sign_off);
  return exit_ok;
}

/// Asks `question` and records the answer (Y as `yes`); with N the closing
/// rows say that everything is left as it is. Whether Y was pressed.
bool answered_yes(System& system, std::initializer_list<HotKeyPiece> question, std::string_view yes) {
  Screen& screen = system.screen;
  screen.blank_lines(1);
  screen.hot_key_line(question);
  const char answer = screen.hot_key_wait("YN");
  system.log.note(answer == 'Y' ? yes : "answered N: leave everything as it is");
  if (answer == 'Y') return true;
  screen.blank_lines(1);
  screen.print_line(" Everything is left as it is.");
  screen.sign_off(rows_before_sign_off);
  return false;
}

/// Without a store: the add-on's files in the folder, told by their bytes,
/// and the question whether to erase them; the closing screen, and the
/// run's exit status.
int offer_to_erase_add_on_files(System& system, const Started& started, Store& store, const Store::Plan& plan) {
  Screen& screen = system.screen;
  for (const std::string& row : add_on_without_store_rows(plan.add_on_without_store.size())) screen.print_line(row);
  show_left_alone(screen, plan);
  if (!answered_yes(system, {" Erase them <", key("Y"), "> or leave everything as it is <", key("N"), "> ? "},
                    "answered Y: erase the add-on's files"))
    return exit_ok;
  begin_changes(system, started,
                {.program = "restore",
                 .sets_up = {},
                 .before_lines = {},
                 .interrupted = "The restore was interrupted: some of the add-on's files are erased, the\n"
                                "others are still there. Run restore again to finish."});
  const Store::Outcome outcome = store.erase_add_on_files(plan.add_on_without_store);
  screen.banner(BannerForm::title_only);
  screen.blank_lines(rows_below_banner);
  screen.print_line(" " + file_count(outcome.erased) + " of the add-on erased.");
  if (outcome.failures.empty()) {
    screen.sign_off(rows_before_sign_off);
    return exit_ok;
  }
  screen.blank_lines(1);
  show_failures(screen, outcome);
  system.log.end("finished, " + file_count(static_cast<int>(outcome.failures.size())) + " not erased");
  screen.sign_off(rows_before_sign_off);
  return exit_commands_failed;
}

}  // namespace

int run(System& system) {
  Screen& screen = system.screen;
  // restore runs no command line: any character of a folder will do. It
  // changes only what a store there proves the set-ups did, so it needs no
  // EAW.EXE: a set-up made in a wrong folder can be undone.
  const Started started = start_run(
      system,
      {.builds_lines = false, .needs_simulator = false, .before_questions = require_simulator_folder});
  const std::string& folder = *started.host;
  Store store(system.folder.names, system.folder.store, folder);
  // A store that is refused gets no run log either.
  store.recognise_add_on(add_on_folders_found(system.folder.names, started.folders));
  const Store::Plan plan = store.plan();
  open_run_log(system, folder, "restore");

  if (plan.holds_anything || !plan.add_on_without_store.empty()) {
    // What stops the set-ups stops restore before its question too.
    check_writable(system, started);
  }
  screen.banner(BannerForm::title_only);
  screen.blank_lines(rows_below_banner);
  if (!plan.holds_anything) {
    store.tidy();
    if (!plan.add_on_without_store.empty()) return offer_to_erase_add_on_files(system, started, store, plan);
    return show_nothing_to_restore(screen, plan);
  }
  show_plan(screen, plan, set_up_rows(logged_runs(system.log.file(), folder)));
  if (!answered_yes(system, {" Restore <", key("Y"), "> or leave everything as it is <", key("N"), "> ? "},
                    restore_answered_yes))
    return exit_ok;

  begin_changes(system, started,
                {.program = "restore",
                 .sets_up = {},
                 .before_lines = {},
                 .interrupted = "The restore was interrupted: some of the simulator's own files are back, the\n"
                                "others are still kept. Run restore again to finish."});
  const Store::Outcome outcome = store.restore();
  for (const auto& [name, reason] : outcome.failures)
    system.log.note("could not restore " + name + " (" + reason + ")");
  std::size_t add_on_left = 0;
  if (outcome.failures.empty()) {
    // With the store gone, what the next restore would offer to erase. A
    // store folder that stays (it holds files the add-on did not make) has
    // no list, and the next restore says what it finds there.
    try {
      Store after(system.folder.names, system.folder.store, folder);
      after.recognise_add_on(add_on_folders_found(system.folder.names, started.folders));
      add_on_left = after.plan().add_on_without_store.size();
    } catch (const FatalError&) {
      add_on_left = 0;
    }
  }
  return show_outcome(system, store, plan, outcome, add_on_left);
}

}  // namespace korvale::restore
