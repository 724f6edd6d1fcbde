#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "base/exit_cleanup_posix.h"
#include "base/write_all_posix.h"
#include "console/interrupt_notice.h"

namespace korvale {

namespace {

constexpr std::size_t notice_capacity = 2048;

class PosixInterruptNotice : public InterruptNotice {
 public:
  void arm(std::string_view notice) override {
    const HeldCleanupSignals held;
    // "\n" + notice + "\n": a notice that does not fit is not shown at all.
    if (notice.empty() || notice.size() + 2 >= notice_capacity) {
      shown_[0] = '\0';
      return;
    }
    shown_[0] = '\n';
    std::memcpy(shown_ + 1, notice.data(), notice.size());
    shown_[notice.size() + 1] = '\n';
    shown_[notice.size() + 2] = '\0';
  }

 private:
  // Async-signal-safe.
  static void on_signal(void* context, int signal_number) {
    // At exit nothing was interrupted; a hung-up terminal is gone.
    if (signal_number == 0 || signal_number == SIGHUP) return;
    const char* shown = static_cast<const PosixInterruptNotice*>(context)->shown_;
    termios mode{};
    if (shown[0] == '\0' || tcgetattr(STDOUT_FILENO, &mode) != 0) return;
    write_all(STDOUT_FILENO, shown, std::strlen(shown));
  }

  // Plain data, so that the handler may read it; changed with the signals
  // held back.
  char shown_[notice_capacity] = {};
  // After the terminal's own clean-up, which gives it back its mode.
  CleanupStep step_{CleanupStage::after_terminal, &PosixInterruptNotice::on_signal, this};
};

}  // namespace

std::unique_ptr<InterruptNotice> make_system_interrupt_notice() {
  return std::make_unique<PosixInterruptNotice>();
}

}  // namespace korvale
