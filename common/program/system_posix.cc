#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "interpreter_posix.h"
#include "interrupt_notice.h"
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
  explicit PosixSystem(RunOptions options) : options_(options) {}
  System& system() override { return system_; }

 private:
  RunOptions options_;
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
  // A dry run changes nothing that a notice should tell of.
  std::unique_ptr<InterruptNotice> notice_ = make_system_interrupt_notice();
  RunLog log_{*log_file_, [this](std::string_view notice) {
                if (!options_.dry_run) notice_->arm(notice);
              }};
  std::unique_ptr<FolderLocks> locks_ = make_folder_locks();
  // A dry run stands in for both, and looks at the folders as they are.
  DryRunInterpreter dry_run_{*lookup_, std::string(interpreter_->unsafe_characters())};
  Interpreter& active_ = options_.dry_run ? static_cast<Interpreter&>(dry_run_) : keeping_;
  System system_{screen_, files_, active_, {*lookup_, *store_files_}, *clock_, *locks_, log_, options_.dry_run ? &dry_run_ : nullptr};
};

}  // namespace

std::unique_ptr<SystemOwner> make_process_system(RunOptions options) {
  return std::make_unique<PosixSystem>(options);
}

int print_process_status() {
  FolderNameCache names;
  PosixByteReader files(names);
  const std::unique_ptr<NameLookup> lookup = make_posix_name_lookup(names);
  const std::unique_ptr<StoreFiles> store_files = make_posix_store_files(names);
  const std::unique_ptr<LogFile> log_file = make_system_log_file();
  return print_status({files, *lookup, *store_files, *log_file}, std::cout, std::cerr);
}

}  // namespace korvale
