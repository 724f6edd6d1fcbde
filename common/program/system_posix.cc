// The POSIX backends: every one looks names up through one name cache.

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "commands/interpreter_posix.h"
#include "console/interrupt_notice.h"
#include "files/system_files_posix.h"
#include "program/system.h"
#include "runs/folder_lock_posix.h"
#include "runs/log_file.h"

namespace korvale {

namespace {

// Keeps the cache and the backends in one object, so the cache lives as long as the backends that
// were handed it.
class PosixBackends : public PlatformBackends {
 public:
  explicit PosixBackends(Say say) : interpreter_(make_posix_interpreter(names_, std::move(say))) {}
  Backends backends() override {
    // What is returned holds references into this object, which must therefore outlive any System
    // composed from them.
    return {files_, *interpreter_, *lookup_, *store_files_, *log_file_, *locks_, *clock_, *notice_};
  }

 private:
  // Must stay the first member: members are built in this order and destroyed in reverse, and the
  // initialisers of the byte reader, interpreter, lookup, store files and locks already take this
  // cache.
  FolderNameCache names_;
  PosixByteReader files_{names_};
  std::unique_ptr<Interpreter> interpreter_;
  std::unique_ptr<NameLookup> lookup_ = make_posix_name_lookup(names_);
  std::unique_ptr<StoreFiles> store_files_ = make_posix_store_files(names_);
  std::unique_ptr<LogFile> log_file_ = make_system_log_file();
  std::unique_ptr<FolderLocks> locks_ = make_folder_locks(names_);
  std::unique_ptr<Clock> clock_ = make_system_clock();
  std::unique_ptr<InterruptNotice> notice_ = make_system_interrupt_notice();
};

}  // namespace

std::unique_ptr<PlatformBackends> make_platform_backends(Say say) {
  return std::make_unique<PosixBackends>(std::move(say));
}

}  // namespace korvale
