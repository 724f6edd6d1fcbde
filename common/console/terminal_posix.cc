#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "base/exit_cleanup_posix.h"
#include "base/text.h"
#include "base/write_all_posix.h"
#include "console/stream_terminal.h"
#include "console/terminal.h"

namespace korvale {

namespace {

constexpr int input_fd = 0;
constexpr int output_fd = 1;

// How long the byte after an ESC, or the rest of a UTF-8 character, may take
// to arrive; a terminal sends them in one go. An ESC that nothing follows
// within this time is the Esc key.
constexpr int sequence_wait_ms = 30;
// An escape sequence longer than this is garbage; stop eating it.
constexpr int longest_sequence = 32;
// A typed line takes no more characters than this; the texts asked for are
// 8 characters long.
constexpr std::size_t longest_line = 255;

// What the clean-up at exit and on a signal needs; plain data so that a
// signal handler may read it.
struct Restore {
  termios original{};
  volatile sig_atomic_t screen_active = 0;  // screen mode in force, not yet restored
  volatile sig_atomic_t row_begun = 0;      // the last byte on the terminal was not a line end
  pid_t owner = 0;                          // only this process restores (not a forked child)
};
Restore restore_state;

// The console that the clean-up at exit flushes.
Terminal* live_terminal = nullptr;

// Stopped (Ctrl-Z) and continued (fg): the terminal gets its own mode while
// the program is stopped and the program's mode back when it goes on; the
// prompt waited at is drawn again. Plain data, for the handlers.
struct Suspend {
  termios program_mode{};
  struct sigaction previous_stop {};
  struct sigaction previous_continue {};
  bool installed = false;
  // Set on every continue in the foreground; a wait for a key that sees it
  // draws its prompt again.
  volatile sig_atomic_t continued = 0;
};
Suspend suspend_state;

// Waits until the descriptor is ready for `events`, at most `timeout_ms`
// (-1: as long as it takes). Async-signal-safe.
bool wait_ready(int fd, short events, int timeout_ms) {
  pollfd wanted{fd, events, 0};
  int ready;
  do {
    ready = poll(&wanted, 1, timeout_ms);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

// A descriptor can be inherited in non-blocking mode (a program run before
// left it so); then reads and writes wait as they would on a blocking one.
bool would_block() { return errno == EAGAIN || errno == EWOULDBLOCK; }

// Async-signal-safe. Output that cannot be written is dropped.
void write_out(const char* data, std::size_t size) { write_all(output_fd, data, size); }

// Async-signal-safe; does its work once.
void restore_screen() {
  if (!restore_state.screen_active || getpid() != restore_state.owner) return;
  restore_state.screen_active = 0;
  static constexpr char reset[] = "\x1b[0m";
  write_out(reset, sizeof(reset) - 1);
  if (restore_state.row_begun) write_out("\n", 1);
  tcsetattr(input_fd, TCSANOW, &restore_state.original);
}

bool in_foreground() { return tcgetpgrp(input_fd) == getpgrp(); }

// Async-signal-safe: the terminal's own mode and colours while stopped, then
// the stop the signal asked for; on continuing, the program's handler again.
extern "C" void on_stop(int signal_number) {
  const int saved_errno = errno;
  if (restore_state.screen_active && getpid() == restore_state.owner) {
    static constexpr char reset[] = "\x1b[0m";
    write_out(reset, sizeof(reset) - 1);
    tcsetattr(input_fd, TCSANOW, &restore_state.original);
  }
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  struct sigaction own {};
  sigaction(signal_number, &default_action, &own);
  raise(signal_number);
  sigset_t pending;
  sigemptyset(&pending);
  sigaddset(&pending, signal_number);
  // The stop is taken here; the process goes on from here when continued.
  sigprocmask(SIG_UNBLOCK, &pending, nullptr);
  sigaction(signal_number, &own, nullptr);
  errno = saved_errno;
}

// Async-signal-safe: back in the foreground, the program's mode again (in the
// background a change of mode would stop the program once more).
extern "C" void on_continue(int) {
  const int saved_errno = errno;
  if (restore_state.screen_active && getpid() == restore_state.owner && in_foreground()) {
    tcsetattr(input_fd, TCSANOW, &suspend_state.program_mode);
    suspend_state.continued = 1;
  }
  errno = saved_errno;
}

void catch_stop_and_continue(const termios& program_mode) {
  suspend_state.program_mode = program_mode;
  struct sigaction stop {};
  stop.sa_handler = on_stop;
  sigemptyset(&stop.sa_mask);
  // No SA_RESTART: a read interrupted by the continue returns, so the prompt
  // is drawn again at once.
  stop.sa_flags = 0;
  struct sigaction go_on = stop;
  go_on.sa_handler = on_continue;
  if (sigaction(SIGTSTP, nullptr, &suspend_state.previous_stop) != 0) return;
  // A process started with Ctrl-Z ignored (no job control) keeps it ignored.
  if (suspend_state.previous_stop.sa_handler == SIG_IGN) return;
  if (sigaction(SIGCONT, &go_on, &suspend_state.previous_continue) != 0) return;
  sigaction(SIGTSTP, &stop, nullptr);
  suspend_state.installed = true;
}

void release_stop_and_continue() {
  if (!suspend_state.installed) return;
  sigaction(SIGTSTP, &suspend_state.previous_stop, nullptr);
  sigaction(SIGCONT, &suspend_state.previous_continue, nullptr);
  suspend_state.installed = false;
}

// At exit, what the console still holds goes out first; on a signal only
// the terminal's own mode and colours come back, as a handler may do. Only
// in the process that made the console, not in a forked child.
void clean_up_console(void*, int signal_number) {
  if (getpid() != restore_state.owner) return;
  if (signal_number == 0 && live_terminal) live_terminal->flush();
  restore_screen();
}

// A closed output (the reader of a pipe gone) must not stop an installation
// halfway: the write fails with EPIPE and the output is dropped. A handler
// that does nothing rather than SIG_IGN, since an ignored signal stays
// ignored in the commands the programs start, and they are owed the default.
extern "C" void on_broken_pipe(int) {}

struct sigaction previous_pipe_action;
bool pipe_handler_installed = false;

void ignore_broken_pipe() {
  struct sigaction action {};
  action.sa_handler = on_broken_pipe;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  if (sigaction(SIGPIPE, nullptr, &previous_pipe_action) != 0) return;
  if (previous_pipe_action.sa_handler == SIG_IGN) return;
  pipe_handler_installed = sigaction(SIGPIPE, &action, nullptr) == 0;
}

void restore_broken_pipe() {
  if (pipe_handler_installed) sigaction(SIGPIPE, &previous_pipe_action, nullptr);
  pipe_handler_installed = false;
}

long read_stdin(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t count = ::read(input_fd, buffer, size);
    if (count >= 0) return static_cast<long>(count);
    if (errno == EINTR) continue;
    if (would_block() && wait_ready(input_fd, POLLIN, -1)) continue;
    return -1;
  }
}

void write_stdout(std::string_view bytes) {
  const std::string encoded = utf8_from_cp1252(bytes);
  write_out(encoded.data(), encoded.size());
}

// The terminal's special character for `index`, when it has one.
std::optional<unsigned char> special_character(const termios& modes, int index) {
  const cc_t character = modes.c_cc[index];
  if (character == _POSIX_VDISABLE) return std::nullopt;
  return character;
}

const char* colour_sequence(Colour colour) {
  switch (colour) {
    case Colour::green:
      return "\x1b[0;32;40m";
    case Colour::cyan:
      return "\x1b[0;36;40m";
    case Colour::red:
      return "\x1b[0;31;40m";
    case Colour::yellow:
      return "\x1b[0;1;33;40m";
    default:
      return "\x1b[0;37;40m";
  }
}

// Held by each console of this process while it lives: the clean-up at exit
// flushes it and restores the terminal, as does a signal, and only in this
// process (not in a forked child); a closed output does not end the process.
class LiveConsole {
 public:
  explicit LiveConsole(Terminal& console) {
    live_terminal = &console;
    restore_state.owner = getpid();
    restore_state.row_begun = 0;
    ignore_broken_pipe();
  }
  ~LiveConsole() {
    restore_broken_pipe();
    live_terminal = nullptr;
  }

  LiveConsole(const LiveConsole&) = delete;
  LiveConsole& operator=(const LiveConsole&) = delete;

 private:
  CleanupStep clean_up_{CleanupStage::terminal, clean_up_console};
};

// The console on a pipe or a file.
class PipeConsole final : public StreamTerminal {
 public:
  PipeConsole() : StreamTerminal(read_stdin, write_stdout, "\n"), live_(*this) {}
  // Out while a closed output is still harmless.
  ~PipeConsole() override { flush(); }

 private:
  LiveConsole live_;
};

// The console on a terminal: colours, keys read raw, typed lines echoed by
// the program itself.
class PosixTerminal final : public Terminal {
 public:
  PosixTerminal()
      : live_(*this),
        erase_key_(special_character(restore_state.original, VERASE)),
        kill_key_(special_character(restore_state.original, VKILL)),
        end_key_(special_character(restore_state.original, VEOF)) {
    restore_state.screen_active = 1;
    // Raw from here to the restore, so the terminal itself never echoes:
    // keys typed ahead, before the first question or while the program
    // draws or copies, show only where a line input takes them. ISIG and
    // ICRNL stay: Ctrl-C still interrupts, Enter is still "\n".
    termios raw = restore_state.original;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(input_fd, TCSANOW, &raw);
    catch_stop_and_continue(raw);
  }

  ~PosixTerminal() override {
    flush();
    release_stop_and_continue();
    // No signal may find the state half restored.
    const HeldCleanupSignals held;
    restore_screen();
  }

  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  void clear() override {
    colour_ = colour_sequence(Colour::light_grey);
    put(colour_);
    put("\x1b[2J\x1b[H");
    row_begun_ = false;
    row_.clear();
    last_row_.clear();
    flush();
  }

  void set_colour(Colour colour) override {
    colour_ = colour_sequence(colour);
    put(colour_);
    if (row_begun_) row_ += colour_;
  }

  void write(std::string_view text) override {
    if (text.empty()) return;
    const std::string encoded = utf8_from_cp1252(text);
    put(encoded);
    if (!row_begun_) row_ = colour_;
    row_ += encoded;
    row_begun_ = true;
  }

  // The terminal's output processing turns "\n" into CR LF.
  void end_row() override {
    put("\n");
    if (row_begun_) last_row_ = std::exchange(row_, std::string());
    row_begun_ = false;
  }

  std::optional<std::string> read_key() override {
    flush();
    // A continue before the wait found nothing drawn that it hid.
    suspend_state.continued = 0;
    return take_key();
  }

  // The line is echoed here as it is taken, so a line typed ahead shows
  // just as one typed at the prompt.
  std::optional<std::string> read_line() override {
    std::string& line = typed_;
    line.clear();
    // The echo of the line adds to the row; the prompt is the row before it.
    line_prompt_ = row_begun_ ? row_ : colour_;
    reading_line_ = true;
    flush();
    suspend_state.continued = 0;
    for (;;) {
      flush();
      const std::optional<std::string> key = take_key();
      if (!key) {
        reading_line_ = false;
        if (line.empty()) return std::nullopt;
        // Ended without Enter: move on to the next row as Enter would.
        break;
      }
      if (key->size() != 1) continue;  // arrows and the like
      const unsigned char typed = static_cast<unsigned char>(key->front());
      if (typed == '\n' || typed == '\r') break;
      if (typed == 0x7F || typed == '\b' || typed == erase_key_) {
        erase(line, 1);
      } else if (typed == kill_key_) {
        erase(line, line.size());
      } else if (typed == end_key_) {
        // As in the terminal's line mode, the end of the input on an empty
        // line; elsewhere it does nothing.
        if (line.empty()) {
          reading_line_ = false;
          return std::nullopt;
        }
      } else if (line.size() < longest_line && (typed == '\t' || printable(*key) == *key)) {
        line += static_cast<char>(typed);
        // A tab shows as a blank, so that erasing it takes one column.
        write(typed == '\t' ? std::string(" ") : *key);
      }
    }
    reading_line_ = false;
    end_row();
    flush();
    return std::exchange(line, std::string());
  }

  void flush() override {
    if (out_.empty()) return;
    // Said before the bytes go out: a signal that comes as soon as they are
    // on the terminal must find the row they begin. At worst, a signal just
    // before the write ends an empty row.
    if (row_begun_) restore_state.row_begun = 1;
    write_out(out_.data(), out_.size());
    out_.clear();
    restore_state.row_begun = row_begun_ ? 1 : 0;
  }

 private:
  void put(std::string_view bytes) {
    out_ += bytes;
    if (out_.size() >= output_limit) flush();
  }

  // One byte of input; with a timeout, std::nullopt also when none came in time.
  // A continue after a stop draws the prompt again and goes on waiting.
  std::optional<unsigned char> read_input_byte(int timeout_ms) {
    if (timeout_ms >= 0 && !wait_ready(input_fd, POLLIN, timeout_ms)) return std::nullopt;
    for (;;) {
      char byte;
      const ssize_t count = ::read(input_fd, &byte, 1);
      if (count == 1) return static_cast<unsigned char>(byte);
      if (count == 0) return std::nullopt;
      if (errno == EINTR) {
        draw_again_if_continued();
        continue;
      }
      if (would_block() && wait_ready(input_fd, POLLIN, -1)) continue;
      return std::nullopt;
    }
  }

  // What the shell wrote while the program was stopped stands below the
  // prompt: it is drawn again on a row of its own, the line typed so far with
  // it. A question whose row is ended is drawn with its row.
  void draw_again_if_continued() {
    if (!suspend_state.continued) return;
    suspend_state.continued = 0;
    std::string again = "\r\x1b[K";
    if (reading_line_) {
      again += line_prompt_ + colour_ + utf8_from_cp1252(typed_);
    } else if (row_begun_) {
      again += row_;
    } else if (!last_row_.empty()) {
      again += last_row_ + colour_ + "\n";
    }
    write_out(again.data(), again.size());
  }

  // A byte of input; one put back while looking at a key sequence comes first.
  std::optional<unsigned char> next_byte(int timeout_ms) {
    if (pending_byte_) return std::exchange(pending_byte_, std::nullopt);
    return read_input_byte(timeout_ms);
  }

  // One key: a character (Windows-1252) or a control key as one byte, an
  // extended key as two; std::nullopt when the input has ended.
  std::optional<std::string> take_key() {
    const std::optional<unsigned char> first = next_byte(-1);
    if (!first) return std::nullopt;
    // The rest of an arrow key whose ESC came alone over a slow link.
    if (std::exchange(after_escape_, false) && (*first == '[' || *first == 'O')) return take_sequence(*first);
    if (*first == 0x1b) return take_escape();
    if (*first >= 0x80) return std::string(1, take_utf8(*first));
    return std::string(1, static_cast<char>(*first));
  }

  // The rest of a UTF-8 character goes with its first byte.
  char take_utf8(unsigned char first) {
    const int rest = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
    std::string character(1, static_cast<char>(first));
    for (int i = 0; i < rest; ++i) {
      const std::optional<unsigned char> byte = next_byte(sequence_wait_ms);
      if (!byte) return '?';
      if ((*byte & 0xC0) != 0x80) {
        pending_byte_ = *byte;
        return '?';
      }
      character += static_cast<char>(*byte);
    }
    // '?' where Windows-1252 lacks the character or the bytes are none.
    const std::string text = cp1252_from_utf8(character);
    return text.size() == 1 ? text.front() : '?';
  }

  // Takes back up to `count` characters of the line, and off the screen.
  void erase(std::string& line, std::size_t count) {
    for (; count > 0 && !line.empty(); --count) {
      line.pop_back();
      put("\b \b");
    }
  }

  // After ESC: an arrow or function key, Alt with a key (sent as ESC and the
  // key) as "\0" and that key, or ESC alone.
  std::optional<std::string> take_escape() {
    const std::optional<unsigned char> second = next_byte(sequence_wait_ms);
    if (!second) {
      after_escape_ = true;
      return std::string("\x1b");
    }
    if (*second == '[' || *second == 'O') return take_sequence(*second);
    return std::string{'\0', static_cast<char>(*second)};
  }

  // The rest of an escape sequence after its "[" or "O", as "\0" and its
  // final byte. It is read to its end however slowly it comes: neither byte
  // is ever an answer, so no part of an arrow key is taken for one.
  std::string take_sequence(unsigned char introducer) {
    std::optional<unsigned char> byte = next_byte(-1);
    // The Linux console sends F1 to F5 as ESC "[[" and a letter.
    if (introducer == '[' && byte == '[') byte = next_byte(-1);
    unsigned char last = introducer;
    for (int length = 0; byte && length < longest_sequence; ++length) {
      if (*byte < 0x20 || *byte > 0x7E) {
        // No part of a sequence: a key of its own.
        pending_byte_ = *byte;
        break;
      }
      last = *byte;
      if (last >= 0x40) break;
      byte = next_byte(-1);
    }
    return std::string{'\0', static_cast<char>(last)};
  }

  LiveConsole live_;
  std::string out_;
  bool row_begun_ = false;
  // The colour in force, the current row as drawn (its colour first), the
  // last row ended that held text, and the line being typed: what a
  // continue draws again.
  std::string colour_ = colour_sequence(Colour::light_grey);
  std::string row_;
  std::string last_row_;
  std::string typed_;
  std::string line_prompt_;
  bool reading_line_ = false;
  // A byte read while looking at a key sequence that is a key of its own.
  std::optional<unsigned char> pending_byte_;
  // The last key was an ESC that came alone.
  bool after_escape_ = false;
  // The line editing keys of the terminal's own line mode.
  std::optional<unsigned char> erase_key_;
  std::optional<unsigned char> kill_key_;
  std::optional<unsigned char> end_key_;
};

}  // namespace

std::unique_ptr<Terminal> make_system_terminal() {
  if (live_terminal) throw std::logic_error("The system terminal exists already");
  if (isatty(input_fd) && isatty(output_fd) && tcgetattr(input_fd, &restore_state.original) == 0) {
    return std::make_unique<PosixTerminal>();
  }
  return std::make_unique<PipeConsole>();
}

}  // namespace korvale
