#include "program.h"

#include "fatal.h"
#include "folder_names.h"
#include "interpreter.h"
#include "keep.h"
#include "store_files.h"
#include "terminal.h"

namespace korvale {

int run_program(const RunFlow& run) {
  const std::unique_ptr<Terminal> terminal = make_system_terminal();
  Screen screen(*terminal);
  const std::unique_ptr<Interpreter> interpreter =
      make_system_interpreter([&](std::string_view message) { screen.print_line(message); });
  // Every line first keeps in the store of originals what it will change.
  const std::unique_ptr<FolderNames> names = make_system_folder_names();
  const std::unique_ptr<StoreFiles> files = make_system_store_files();
  KeepingInterpreter keeping(*interpreter, *names, *files);
  const std::unique_ptr<Clock> clock = make_system_clock();
  const int status = run_guarded(screen, [&] { return run(screen, keeping, *clock); });
  screen.flush();
  return status;
}

void show_failed_copies(Screen& screen, const std::vector<std::string>& failed_copies) {
  if (failed_copies.empty()) return;
  screen.set_colour(red);
  screen.print_line(" Warning : these commands failed, so some files were not installed :");
  for (const std::string& line : failed_copies) screen.print_line("  " + line);
  screen.set_colour(light_grey);
}

}  // namespace korvale
