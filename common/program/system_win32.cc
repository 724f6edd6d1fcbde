#include <iostream>
#include <memory>
#include <string>

#include "interpreter_win32.h"
#include "keep.h"
#include "log_file.h"
#include "set_up_status.h"
#include "system.h"
#include "system_files_win32.h"
#include "terminal.h"

namespace korvale {

namespace {

class Win32System : public SystemOwner {
 public:
  explicit Win32System(RunOptions options) : options_(options) {}
  System& system() override { return system_; }

 private:
  RunOptions options_;
  std::unique_ptr<Terminal> terminal_ = make_system_terminal();
  Screen screen_{*terminal_};
  std::unique_ptr<ByteReader> files_ = make_win32_byte_reader();
  std::unique_ptr<Interpreter> interpreter_ = make_win32_interpreter();
  std::unique_ptr<NameLookup> lookup_ = make_win32_name_lookup();
  std::unique_ptr<StoreFiles> store_files_ = make_win32_store_files();
  // Every line first keeps in the store of originals what it will change.
  KeepingInterpreter keeping_{*interpreter_, *lookup_, *store_files_};
  std::unique_ptr<Clock> clock_ = make_system_clock();
  std::unique_ptr<LogFile> log_file_ = make_system_log_file();
  RunLog log_{*log_file_};
  std::unique_ptr<FolderLocks> locks_ = make_folder_locks();
  // A dry run stands in for both, and looks at the folders as they are.
  DryRunInterpreter dry_run_{*lookup_, std::string(interpreter_->unsafe_characters())};
  Interpreter& active_ = options_.dry_run ? static_cast<Interpreter&>(dry_run_) : keeping_;
  System system_{screen_, *files_, active_, {*lookup_, *store_files_}, *clock_, *locks_, log_, options_.dry_run ? &dry_run_ : nullptr};
};

}  // namespace

std::unique_ptr<SystemOwner> make_process_system(RunOptions options) {
  return std::make_unique<Win32System>(options);
}

int print_process_status() {
  const std::unique_ptr<ByteReader> files = make_win32_byte_reader();
  const std::unique_ptr<NameLookup> lookup = make_win32_name_lookup();
  const std::unique_ptr<StoreFiles> store_files = make_win32_store_files();
  const std::unique_ptr<LogFile> log_file = make_system_log_file();
  return print_status({*files, *lookup, *store_files, *log_file}, std::cout, std::cerr);
}

}  // namespace korvale
