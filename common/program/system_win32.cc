// The Windows backends.

#include <memory>
#include <string>

#include "commands/interpreter_win32.h"
#include "console/interrupt_notice.h"
#include "files/system_files_win32.h"
#include "program/system.h"
#include "runs/log_file.h"

namespace korvale {

namespace {

class Win32Backends : public PlatformBackends {
 public:
  Backends backends() override {
    return {*files_, *interpreter_, *lookup_, *store_files_, *log_file_, *locks_, *clock_, *notice_};
  }

 private:
  std::unique_ptr<ByteReader> files_ = make_win32_byte_reader();
  std::unique_ptr<Interpreter> interpreter_ = make_win32_interpreter();
  std::unique_ptr<NameLookup> lookup_ = make_win32_name_lookup();
  std::unique_ptr<StoreFiles> store_files_ = make_win32_store_files();
  std::unique_ptr<LogFile> log_file_ = make_system_log_file();
  std::unique_ptr<FolderLocks> locks_ = make_folder_locks();
  std::unique_ptr<Clock> clock_ = make_system_clock();
  std::unique_ptr<InterruptNotice> notice_ = make_system_interrupt_notice();
};

}  // namespace

// cmd.exe says its own messages; the built-in commands are not used here.
std::unique_ptr<PlatformBackends> make_platform_backends(Say) { return std::make_unique<Win32Backends>(); }

}  // namespace korvale
