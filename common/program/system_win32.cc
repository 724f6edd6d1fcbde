// The Windows backends.

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "commands/interpreter_win32.h"
#include "console/interrupt_notice.h"
#include "files/system_files_win32.h"
#include "names/folder_names_win32.h"
#include "program/system.h"
#include "runs/log_file.h"

namespace korvale {

namespace {

/// The platform's interpreter, counting the lines it runs for the byte read,
/// which reads a file once between two lines.
class CountedLines : public Interpreter {
 public:
  CountedLines(std::unique_ptr<Interpreter> interpreter, unsigned long& lines_run)
      : interpreter_(std::move(interpreter)), lines_run_(lines_run) {}

  int execute(const Command& command) override {
    return counted([&] { return interpreter_->execute(command); });
  }
  int execute_planned(const Command& command, const LineEffects& effects) override {
    return counted([&] { return interpreter_->execute_planned(command, effects); });
  }
  std::string_view unsafe_characters() const override { return interpreter_->unsafe_characters(); }
  std::string failure_reason() const override { return interpreter_->failure_reason(); }
  bool copies_exactly() const override { return interpreter_->copies_exactly(); }
  void check_start() override { interpreter_->check_start(); }
  void finish() override { interpreter_->finish(); }

 private:
  template <typename Run>
  int counted(Run run) {
    // Counted before as well as after: a line that throws has still run.
    ++lines_run_;
    const int status = run();
    ++lines_run_;
    return status;
  }

  std::unique_ptr<Interpreter> interpreter_;
  unsigned long& lines_run_;
};

/// The built-in COPY and ERASE carry out the lines, on long names; cmd.exe
/// only when the player asks for it (comspec_asked()), and the names are
/// then found by the system's search, as its COPY and ERASE find them.
class Win32Backends : public PlatformBackends {
 public:
  explicit Win32Backends(Say say)
      : comspec_(comspec_asked()),
        lookup_(comspec_ ? make_win32_name_lookup(NameMatching::system_search)
                         : make_win32_name_lookup(NameMatching::long_names, &folder_names_)),
        interpreter_(comspec_ ? make_win32_interpreter() : make_win32_builtin(*lookup_, std::move(say), &folder_names_),
                     lines_run_) {}

  Backends backends() override {
    return {*files_, interpreter_, *lookup_, *store_files_, *log_file_, *locks_, *clock_, *notice_};
  }

 private:
  bool comspec_;
  unsigned long lines_run_ = 0;
  /// The names of the folders the built-in's lines and the store look
  /// into, kept for the run; cmd.exe's lines may change a folder in any
  /// way, and its lookup keeps nothing.
  Win32FolderNames folder_names_;
  std::unique_ptr<NameLookup> lookup_;
  CountedLines interpreter_;
  std::unique_ptr<ByteReader> files_ = make_win32_byte_reader(&lines_run_);
  std::unique_ptr<StoreFiles> store_files_ = make_win32_store_files(&lines_run_, comspec_ ? nullptr : &folder_names_);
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
