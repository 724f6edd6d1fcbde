// The notice on the console's events that end a run: Ctrl-C, Ctrl-Break, a
// console that closes. A handler of the console's events runs in a thread
// of its own; this one, registered when the notice is made, before the run
// log's (log_file.h), is called after it: it shows the notice, when one is
// armed, and ends the process with STATUS_CONTROL_C_EXIT, as the system's
// own handler does. With none armed the system's handler ends it.

#include <string>

#include "base/win32.h"
#include "console/interrupt_notice.h"

namespace korvale {

namespace {

/// The lock of what a handler of the console's events reads, held while
/// it lives (the standard mutex is missing in this runtime).
class Exclusive {
 public:
  explicit Exclusive(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
  ~Exclusive() { ReleaseSRWLockExclusive(&lock_); }
  Exclusive(const Exclusive&) = delete;
  Exclusive& operator=(const Exclusive&) = delete;

 private:
  SRWLOCK& lock_;
};

struct Armed {
  SRWLOCK guard = SRWLOCK_INIT;
  std::string notice;
};

Armed& armed() {
  static Armed state;
  return state;
}

BOOL WINAPI show_notice(DWORD) {
  std::string text;
  {
    Armed& state = armed();
    const Exclusive lock(state.guard);
    if (state.notice.empty()) return FALSE;
    text = "\r\n";
    for (const char c : state.notice) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    text += "\r\n";
  }
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out != nullptr && out != INVALID_HANDLE_VALUE) write_all(out, text.data(), text.size());
  ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

class Win32InterruptNotice : public InterruptNotice {
 public:
  Win32InterruptNotice() { SetConsoleCtrlHandler(&show_notice, TRUE); }
  ~Win32InterruptNotice() override {
    arm({});
    SetConsoleCtrlHandler(&show_notice, FALSE);
  }
  void arm(std::string_view notice) override {
    Armed& state = armed();
    const Exclusive lock(state.guard);
    state.notice = notice;
  }
};

}  // namespace

std::unique_ptr<InterruptNotice> make_system_interrupt_notice() {
  return std::make_unique<Win32InterruptNotice>();
}

}  // namespace korvale
