// The Windows backends.

#include <memory>
#include <string>
#include <utility>

#include "commands/interpreter_win32.h"
#include "console/interrupt_notice.h"
#include "files/system_files_win32.h"
#include "program/system.h"
#include "runs/log_file.h"

namespace korvale {

namespace {

/// The built-in COPY and ERASE carry out the lines, on long names; cmd.exe
/// only when the player asks for it (comspec_asked()), and the names are
/// then found by the system's search, as its COPY and ERASE find them.
class Win32Backends : public PlatformBackends {
 public:
  explicit Win32Backends(Say say)
      : comspec_(comspec_asked()),
        lookup_(make_win32_name_lookup(comspec_ ? NameMatching::system_search : NameMatching::long_names)),
        interpreter_(comspec_ ? make_win32_interpreter() : make_win32_builtin(*lookup_, std::move(say))) {}

  Backends backends() override {
    return {*files_, *interpreter_, *lookup_, *store_files_, *log_file_, *locks_, *clock_, *notice_};
  }

 private:
  bool comspec_;
  std::unique_ptr<NameLookup> lookup_;
  std::unique_ptr<Interpreter> interpreter_;
  std::unique_ptr<ByteReader> files_ = make_win32_byte_reader();
  std::unique_ptr<StoreFiles> store_files_ = make_win32_store_files();
  std::unique_ptr<LogFile> log_file_ = make_system_log_file();
  std::unique_ptr<FolderLocks> locks_ = make_folder_locks();
  std::unique_ptr<Clock> clock_ = make_system_clock();
  std::unique_ptr<InterruptNotice> notice_ = make_system_interrupt_notice();
};

}  // namespace

// cmd.exe says its own messages; the built-in's go through `say`.
std::unique_ptr<PlatformBackends> make_platform_backends(Say say) {
  return std::make_unique<Win32Backends>(std::move(say));
}

}  // namespace korvale
