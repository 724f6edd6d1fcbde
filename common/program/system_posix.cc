#include <iostream>
#include <memory>
#include <string_view>

#include "interpreter_posix.h"
#include "keep.h"
#include "log_file.h"
#include "set_up_status.h"
#include "system.h"
#include "system_files_posix.h"
#include "terminal.h"

namespace korvale {

namespace {

class PosixSystem : public SystemOwner {
 public:
  System& system() override { return system_; }

 private:
  std::unique_ptr<Terminal> terminal_ = make_system_terminal();
  Screen screen_{*terminal_};
  FolderNameCache names_;
  PosixByteReader files_{names_};
  std::unique_ptr<Interpreter> interpreter_ =
      make_posix_interpreter(names_, [this](std::string_view message) { screen_.print_line(message); });
  std::unique_ptr<NameLookup> lookup_ = make_posix_name_lookup(names_);
  std::unique_ptr<StoreFiles> store_files_ = make_posix_store_files(names_);
  // Every line first keeps in the store of originals what it will change.
  KeepingInterpreter keeping_{*interpreter_, *lookup_, *store_files_};
  std::unique_ptr<Clock> clock_ = make_system_clock();
  std::unique_ptr<LogFile> log_file_ = make_system_log_file();
  RunLog log_{*log_file_};
  System system_{screen_, files_, keeping_, {*lookup_, *store_files_}, *clock_, log_};
};

}  // namespace

std::unique_ptr<SystemOwner> make_process_system() { return std::make_unique<PosixSystem>(); }

int print_process_status() {
  FolderNameCache names;
  PosixByteReader files(names);
  const std::unique_ptr<NameLookup> lookup = make_posix_name_lookup(names);
  const std::unique_ptr<StoreFiles> store_files = make_posix_store_files(names);
  const std::unique_ptr<LogFile> log_file = make_system_log_file();
  return print_status({files, *lookup, *store_files, *log_file}, std::cout, std::cerr);
}

}  // namespace korvale
