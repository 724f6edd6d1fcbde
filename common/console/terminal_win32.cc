#include <atomic>
#include <cstdlib>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/text.h"
#include "base/win32.h"
#include "console/stream_terminal.h"
#include "console/terminal.h"

namespace korvale {

namespace {

// The console's own attribute for light grey on black.
constexpr WORD default_attribute = 7;

// What the exit hook and the Ctrl-C handler need. The handler runs on a
// thread of its own, so restoring is claimed through an atomic flag and
// happens once.
struct Restore {
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;
  DWORD input_mode = 0;
  DWORD output_mode = 0;
  WORD attributes = default_attribute;
  std::atomic<bool> pending{false};
};
Restore restore_state;

// The console the exit hook flushes.
Terminal* live_terminal = nullptr;
bool exit_hook_registered = false;

void restore_console() {
  if (!restore_state.pending.exchange(false)) return;
  SetConsoleTextAttribute(restore_state.output, restore_state.attributes);
  SetConsoleMode(restore_state.output, restore_state.output_mode);
  SetConsoleMode(restore_state.input, restore_state.input_mode);
}

BOOL WINAPI on_console_control(DWORD event) {
  restore_console();
  (void)event;
  // Not handled: the next handler, in the end the system's, ends the process.
  return FALSE;
}

long read_stdin(char* buffer, std::size_t size) {
  DWORD count = 0;
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  // A pipe whose writer has gone reports an error; that is the end too.
  if (!ReadFile(input, buffer, static_cast<DWORD>(size), &count, nullptr)) return -1;
  return static_cast<long>(count);
}

// Output that cannot be written (a closed pipe) is dropped.
void write_stdout(std::string_view bytes) {
  write_all(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), bytes.size());
}

// Keys that only change the next key (Shift, Ctrl, Alt, the locks) are no key.
bool is_modifier(WORD virtual_key) {
  switch (virtual_key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS:
      return true;
    default:
      return false;
  }
}

void exit_hook() {
  if (live_terminal) live_terminal->flush();
  restore_console();
}

// Held by each console of this process while it lives: the exit hook
// flushes it.
class LiveConsole {
 public:
  explicit LiveConsole(Terminal& console) {
    live_terminal = &console;
    if (!exit_hook_registered) exit_hook_registered = std::atexit(exit_hook) == 0;
  }
  ~LiveConsole() { live_terminal = nullptr; }

  LiveConsole(const LiveConsole&) = delete;
  LiveConsole& operator=(const LiveConsole&) = delete;
};

// The console on a pipe or a file.
class PipeConsole final : public StreamTerminal {
 public:
  PipeConsole() : StreamTerminal(read_stdin, write_stdout, "\r\n"), live_(*this) {}

 private:
  LiveConsole live_;
};

// The console window: colours, keys read as key events.
class Win32Terminal final : public Terminal {
 public:
  Win32Terminal(HANDLE input, HANDLE output) : live_(*this), input_(input), output_(output) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    restore_state.attributes =
        GetConsoleScreenBufferInfo(output_, &info) ? info.wAttributes : default_attribute;
    restore_state.pending = true;
    SetConsoleCtrlHandler(on_console_control, TRUE);
  }

  ~Win32Terminal() override {
    restore_console();
    SetConsoleCtrlHandler(on_console_control, FALSE);
  }

  Win32Terminal(const Win32Terminal&) = delete;
  Win32Terminal& operator=(const Win32Terminal&) = delete;

  void clear() override {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(output_, &info)) {
      const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
      const COORD origin{0, 0};
      DWORD written = 0;
      SetConsoleTextAttribute(output_, default_attribute);
      FillConsoleOutputCharacterW(output_, L' ', cells, origin, &written);
      FillConsoleOutputAttribute(output_, default_attribute, cells, origin, &written);
      SetConsoleCursorPosition(output_, origin);
    }
    row_begun_ = false;
  }

  void set_colour(Colour colour) override {
    SetConsoleTextAttribute(output_, static_cast<WORD>(static_cast<int>(colour) & 0x0F));
  }

  void write(std::string_view text) override {
    if (text.empty()) return;
    put_console(wide_from_cp1252(text));
    row_begun_ = true;
  }

  void end_row() override {
    // The console wraps by itself after its last column: a row filled to
    // the buffer's width leaves the cursor at the start of the next row,
    // where a further line end would add an empty row.
    CONSOLE_SCREEN_BUFFER_INFO info;
    const bool wrapped =
        row_begun_ && GetConsoleScreenBufferInfo(output_, &info) && info.dwCursorPosition.X == 0;
    if (!wrapped) put_console(L"\r\n");
    row_begun_ = false;
  }

  std::optional<std::string> read_key() override {
    if (!pending_keys_.empty()) return take_pending();
    // Processed input stays on, so Ctrl-C still reaches the handler.
    SetConsoleMode(input_, ENABLE_PROCESSED_INPUT);
    std::optional<std::string> key;
    while (!key) {
      INPUT_RECORD record;
      DWORD count = 0;
      if (!ReadConsoleInputW(input_, &record, 1, &count)) break;
      if (count == 1 && record.EventType == KEY_EVENT) key = key_of(record.Event.KeyEvent);
    }
    SetConsoleMode(input_, restore_state.input_mode);
    return key;
  }

  std::optional<std::string> read_line() override {
    // Keys left over from a repeated key were never echoed; they are dropped.
    pending_keys_.clear();
    SetConsoleMode(input_, ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
    std::wstring line;
    std::optional<std::string> result;
    for (;;) {
      wchar_t buffer[256];
      DWORD count = 0;
      if (!ReadConsoleW(input_, buffer, static_cast<DWORD>(std::size(buffer)), &count, nullptr) ||
          count == 0) {
        if (!line.empty()) result = cp1252_from_wide(line);
        break;
      }
      line.append(buffer, count);
      // In line mode a read ends with the line end once Enter was pressed.
      if (line.back() == L'\n') {
        line.pop_back();
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        // Ctrl-Z first on a line is the console's end of input.
        if (line.empty() || line.front() != L'\x1a') result = cp1252_from_wide(line);
        break;
      }
    }
    SetConsoleMode(input_, restore_state.input_mode);
    row_begun_ = false;
    return result;
  }

  // The console is written at once.
  void flush() override {}

 private:
  void put_console(std::wstring_view text) {
    while (!text.empty()) {
      DWORD written = 0;
      if (!WriteConsoleW(output_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
          written == 0) {
        return;
      }
      text.remove_prefix(written);
    }
  }

  // One key text per press of a key; a key held down repeats.
  std::optional<std::string> key_of(const KEY_EVENT_RECORD& event) {
    if (!event.bKeyDown) return std::nullopt;
    std::string text;
    const DWORD state = event.dwControlKeyState;
    // Alt with a key is an extended key, as on DOS; AltGr (Ctrl and Alt
    // together) types characters.
    const bool alt_key = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0 &&
                         (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) == 0;
    if (event.uChar.UnicodeChar != 0 && !alt_key) {
      const wchar_t character = event.uChar.UnicodeChar;
      text = cp1252_from_wide(std::wstring_view(&character, 1));
    } else {
      if (is_modifier(event.wVirtualKeyCode)) return std::nullopt;
      // Arrows, function keys and the like: a 0 and the key's scan code.
      text = std::string{'\0', static_cast<char>(event.wVirtualScanCode & 0xFF)};
    }
    if (text.empty()) return std::nullopt;
    for (WORD repeat = 1; repeat < event.wRepeatCount; ++repeat) pending_keys_.push_back(text);
    return text;
  }

  std::string take_pending() {
    std::string key = std::move(pending_keys_.front());
    pending_keys_.pop_front();
    return key;
  }

  LiveConsole live_;
  HANDLE input_;
  HANDLE output_;
  bool row_begun_ = false;
  std::deque<std::string> pending_keys_;
};

}  // namespace

std::unique_ptr<Terminal> make_system_terminal() {
  if (live_terminal) throw std::logic_error("The system terminal exists already");
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD input_mode = 0;
  DWORD output_mode = 0;
  if (!is_console(input, &input_mode) || !is_console(output, &output_mode)) {
    return std::make_unique<PipeConsole>();
  }
  restore_state.input = input;
  restore_state.output = output;
  restore_state.input_mode = input_mode;
  restore_state.output_mode = output_mode;
  return std::make_unique<Win32Terminal>(input, output);
}

}  // namespace korvale
