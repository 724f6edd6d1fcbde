// The built-in COPY and ERASE on the host's folders: names found through the
// run's name cache, which hears of every file the commands add or remove.

#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>

#include "commands/builtin.h"
#include "commands/interpreter_posix.h"
#include "files/atomic_replace.h"
#include "files/system_files_posix.h"
#include "names/name_cache_posix.h"

namespace korvale {

namespace {

class PosixFileWork : public FileWork {
 public:
  explicit PosixFileWork(FolderNameCache& names) : names_(names) {}

  Status replace_whole(const std::string& from_folder, const std::string& from_name,
                       const std::string& to_folder, const std::string& to_name) override {
    const Status copied =
        replace_file(joined(from_folder, from_name), joined(to_folder, to_name), CopyMode::of_replaced,
                     names_.is_absent(to_folder, to_name), names_.looked(to_folder, to_name, false));
    if (copied.ok()) names_.added(to_folder, to_name);
    return copied;
  }

  Status erase_file(const std::string& folder, const std::string& name) override {
    // A file gone since the folder was read is as good as erased.
    if (unlink(joined(folder, name).c_str()) != 0 && errno != ENOENT) return Status::failed(reason_of(errno));
    names_.removed(folder, name);
    return Status::done();
  }

 private:
  FolderNameCache& names_;
};

class PosixBuiltin : public Interpreter {
 public:
  PosixBuiltin(FolderNameCache& names, Say say)
      : names_(names), lookup_(make_posix_name_lookup(names)), work_(names), builtin_(*lookup_, work_, std::move(say)) {}
  int execute(const Command& command) override {
    begin_line();
    return builtin_.execute(command);
  }
  int execute_planned(const Command& command, const LineEffects& effects) override {
    begin_line();
    return builtin_.execute_planned(command, effects);
  }
  void finish() override { batch_.reset(); }
  std::string failure_reason() const override { return builtin_.failure_reason(); }
  bool copies_exactly() const override { return true; }

 private:
  void begin_line() {
    // The clean-up of the copies' temporary files stays pushed from the
    // first line to the last.
    if (!batch_) batch_ = std::make_unique<CopyBatch>();
  }

  FolderNameCache& names_;
  std::unique_ptr<NameLookup> lookup_;
  PosixFileWork work_;
  BuiltinInterpreter builtin_;
  std::unique_ptr<CopyBatch> batch_;
};

}  // namespace

std::unique_ptr<Interpreter> make_posix_builtin(FolderNameCache& names, Say say) {
  return std::make_unique<PosixBuiltin>(names, std::move(say));
}

}  // namespace korvale
