// The system terminal on a real pseudo-terminal: a forked child makes the
// terminal with the pty as its controlling terminal, reports what it read
// through a pipe, and the test types on the master side and reads what the
// child drew.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/exit_cleanup_posix.h"
#include "base/write_all_posix.h"
#include "console/console.h"
#include "console/interrupt_notice.h"
#include "console/terminal.h"

namespace korvale {
namespace {

using ::testing::HasSubstr;
using Clock = std::chrono::steady_clock;
constexpr auto patience = std::chrono::seconds(5);

// A key text or line as it travels through the pipe, readable in a failure.
std::string describe(const std::optional<std::string>& text) {
  if (!text) return "end";
  std::string out;
  for (unsigned char byte : *text) {
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      out += static_cast<char>(byte);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof(hex), "\\x%02X", byte);
      out += hex;
    }
  }
  return out;
}

// What the child's body gets: the way back to the test.
class Child {
 public:
  explicit Child(int results) : results_(results) {}
  void report(const std::optional<std::string>& text) { say(describe(text)); }
  void say(std::string_view text) {
    std::string record(text);
    record += '\n';
    if (::write(results_, record.data(), record.size()) < 0) _exit(4);
  }

 private:
  int results_;
};

testing::AssertionResult same_modes(const termios& before, const termios& after) {
  if (before.c_iflag != after.c_iflag) return testing::AssertionFailure() << "input modes differ";
  if (before.c_oflag != after.c_oflag) return testing::AssertionFailure() << "output modes differ";
  if (before.c_cflag != after.c_cflag) return testing::AssertionFailure() << "control modes differ";
  if (before.c_lflag != after.c_lflag) {
    return testing::AssertionFailure() << "local modes differ: ICANON " << !!(after.c_lflag & ICANON)
                                       << ", ECHO " << !!(after.c_lflag & ECHO);
  }
  if (std::memcmp(before.c_cc, after.c_cc, sizeof(before.c_cc)) != 0) {
    return testing::AssertionFailure() << "control characters differ";
  }
  return testing::AssertionSuccess();
}

/// What the child's stdin and stdout are instead of the pty.
struct Wiring {
  std::optional<std::string> piped_input;  // a pipe holding this text
  bool closed_output = false;              // a pipe whose reader has gone
};

Wiring piped_input(std::string text) {
  Wiring wiring;
  wiring.piped_input = std::move(text);
  return wiring;
}

Wiring closed_output() {
  Wiring wiring;
  wiring.closed_output = true;
  return wiring;
}

class PtyChild {
 public:
  /// Runs `body` in a child whose stdin and stdout are the slave side of a
  /// new pty, unless `wiring` says otherwise.
  explicit PtyChild(const std::function<void(Child&)>& body, const Wiring& wiring = {}) {
    const std::optional<std::string>& piped_input = wiring.piped_input;
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    tcgetattr(slave_, &modes_before_);
    int results[2];
    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    if (pipe(results) != 0 || (piped_input && pipe(input) != 0) ||
        (wiring.closed_output && pipe(output) != 0)) {
      throw std::runtime_error("pipe");
    }
    if (wiring.closed_output) close(output[0]);  // gone before the child can write
    std::fflush(stdout);
    std::fflush(stderr);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      close(master_);
      close(results[0]);
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      if (piped_input) {
        close(input[1]);
        dup2(input[0], 0);
        close(input[0]);
      } else {
        dup2(slave_, 0);
      }
      if (wiring.closed_output) {
        dup2(output[1], 1);
        close(output[1]);
      } else {
        dup2(slave_, 1);
      }
      close(slave_);
      Child child(results[1]);
      try {
        body(child);
      } catch (...) {
        _exit(3);
      }
      _exit(0);
    }
    close(results[1]);
    results_ = results[0];
    if (wiring.closed_output) close(output[1]);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    if (piped_input) {
      close(input[0]);
      if (::write(input[1], piped_input->data(), piped_input->size()) < 0) ADD_FAILURE() << "pipe write";
      close(input[1]);
    }
  }

  ~PtyChild() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(results_);
    close(master_);
    close(slave_);
  }

  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;

  pid_t pid() const { return pid_; }
  const termios& modes_before() const { return modes_before_; }
  /// The pty's modes now, or as the child left them once it has finished.
  termios modes() const {
    if (slave_ < 0) return modes_after_;
    termios now{};
    tcgetattr(slave_, &now);
    return now;
  }

  void type(std::string_view keys) {
    if (::write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
      ADD_FAILURE() << "typing failed";
    }
  }

  /// Waits until the child has put the terminal into key mode.
  bool wait_until_raw() {
    return wait_for([this] { return (modes().c_lflag & ICANON) == 0; });
  }

  bool wait_for_output(std::string_view text) {
    return wait_for([this, text] { return output_.find(text) != std::string::npos; });
  }

  /// The next record the child reported, "closed" when it reported nothing more.
  std::string next_result() {
    const auto deadline = Clock::now() + patience;
    std::string record;
    while (Clock::now() < deadline) {
      drain();
      pollfd wanted{results_, POLLIN, 0};
      if (poll(&wanted, 1, 10) <= 0) continue;
      char byte;
      if (read(results_, &byte, 1) != 1) return "closed";
      if (byte == '\n') return record;
      record += byte;
    }
    return "timeout";
  }

  /// Waits for the child to end and returns its wait status.
  int finish() {
    int status = -1;
    const auto deadline = Clock::now() + patience;
    while (Clock::now() < deadline) {
      drain();
      const pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        pid_ = -1;
        break;
      }
      poll(nullptr, 0, 5);
    }
    if (pid_ > 0) {
      ADD_FAILURE() << "the child did not end";
      return -1;
    }
    // What the child wrote last may still be on its way through the pty.
    // With the slave side closed here too, the master hands over all of it
    // and then reports the end, so nothing is taken for silence.
    modes_after_ = modes();
    close(slave_);
    slave_ = -1;
    while (Clock::now() < deadline) {
      char buffer[4096];
      const ssize_t count = read(master_, buffer, sizeof(buffer));
      if (count > 0) {
        output_.append(buffer, static_cast<std::size_t>(count));
      } else if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
        pollfd wanted{master_, POLLIN, 0};
        poll(&wanted, 1, 5);
      } else {
        return status;
      }
    }
    ADD_FAILURE() << "the output did not end";
    return status;
  }

  const std::string& output() const { return output_; }

 private:
  bool drain() {
    char buffer[4096];
    bool got = false;
    for (;;) {
      const ssize_t count = read(master_, buffer, sizeof(buffer));
      if (count <= 0) return got;
      output_.append(buffer, static_cast<std::size_t>(count));
      got = true;
    }
  }

  bool wait_for(const std::function<bool()>& done) {
    const auto deadline = Clock::now() + patience;
    while (Clock::now() < deadline) {
      drain();
      if (done()) return true;
      pollfd wanted{master_, POLLIN, 0};
      poll(&wanted, 1, 2);
    }
    return false;
  }

  int master_ = -1;
  int slave_ = -1;
  int results_ = -1;
  pid_t pid_ = -1;
  termios modes_before_{};
  termios modes_after_{};
  std::string output_;
};

bool ended_normally(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

TEST(PosixTerminal, DrawsWithColoursAndUtf8) {
  PtyChild child([](Child& out) {
    auto terminal = make_system_terminal();
    terminal->clear();
    // A number the programs draw in no colour of shows light grey.
    for (Colour colour :
         {Colour::green, Colour::cyan, Colour::red, Colour::light_grey, Colour::yellow, Colour{9}}) {
      terminal->set_colour(colour);
      terminal->write("#");
    }
    terminal->end_row();
    terminal->write("\xE9t\xE9 \x80");
    try {
      make_system_terminal();
      out.say("second terminal made");
    } catch (const std::logic_error&) {
      out.say("second terminal refused");
    }
    terminal.reset();
    terminal = make_system_terminal();
    out.say("made again");
  });
  EXPECT_EQ(child.next_result(), "second terminal refused");
  EXPECT_EQ(child.next_result(), "made again");
  EXPECT_TRUE(ended_normally(child.finish()));
  EXPECT_EQ(child.output(),
            "\x1b[0;37;40m\x1b[2J\x1b[H"
            "\x1b[0;32;40m#\x1b[0;36;40m#\x1b[0;31;40m#\x1b[0;37;40m#\x1b[0;1;33;40m#\x1b[0;37;40m#\r\n"
            "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"
            "\x1b[0m\r\n"  // the first terminal ends the begun row
            "\x1b[0m");    // the second had begun none
  EXPECT_TRUE(same_modes(child.modes_before(), child.modes()));
}

struct TypedKey {
  const char* typed;
  std::string key;
};

TEST(PosixTerminal, ReadsKeysRawAndWithoutEcho) {
  const TypedKey keys[] = {
      {"q", "q"},
      {"\x1b[A", std::string("\0A", 2)},    // arrow up
      {"\x1bOP", std::string("\0P", 2)},    // F1, SS3 form
      {"\x1b[15~", std::string("\0~", 2)},  // F5 with parameters
      {"\x1b[[B", std::string("\0B", 2)},   // F2 of the Linux console
      {"\x1b", "\x1b"},                     // Esc alone
      {"\x1b"
       "f",
       std::string("\0f", 2)},  // Alt+f, an extended key as on DOS
      {"\xC3\xA9", "\xE9"},     // a UTF-8 character is one key, in Windows-1252
      {"\xE2\x82\xAC", "\x80"},
      {"\xE4\xB8\xAD", "?"},  // none in Windows-1252
      {"\r", "\n"},           // Enter
      {"\x04", "\x04"},       // Ctrl-D is only a key here
      {"z", "z"},
  };
  PtyChild child([&keys](Child& out) {
    auto terminal = make_system_terminal();
    terminal->set_colour(Colour::yellow);
    terminal->write("Keys");
    terminal->end_row();
    for (std::size_t i = 0; i < std::size(keys); ++i) out.report(terminal->read_key());
  });
  for (const TypedKey& key : keys) {
    SCOPED_TRACE(describe(key.typed));
    ASSERT_TRUE(child.wait_until_raw());
    const termios raw = child.modes();
    EXPECT_EQ(raw.c_lflag & ECHO, 0u);
    EXPECT_NE(raw.c_lflag & ISIG, 0u) << "Ctrl-C must still interrupt";
    child.type(key.typed);
    EXPECT_EQ(child.next_result(), describe(key.key));
  }
  EXPECT_TRUE(ended_normally(child.finish()));
  EXPECT_EQ(child.output(), "\x1b[0;1;33;40mKeys\r\n\x1b[0m");
  EXPECT_TRUE(same_modes(child.modes_before(), child.modes()));
}

TEST(PosixTerminal, KeysTypedAheadAreKept) {
  PtyChild child([](Child& out) {
    auto terminal = make_system_terminal();
    for (int i = 0; i < 3; ++i) out.report(terminal->read_key());
  });
  ASSERT_TRUE(child.wait_until_raw());
  child.type("a\x1b[Db");
  EXPECT_EQ(child.next_result(), "a");
  EXPECT_EQ(child.next_result(), describe(std::string("\0D", 2)));
  EXPECT_EQ(child.next_result(), "b");
  EXPECT_TRUE(ended_normally(child.finish()));
}

struct SplitKey {
  const char* name;
  // Typed apart, far longer than a terminal takes within a key, and long
  // enough that an ESC is alone even when the child is slow to wake.
  std::vector<std::string> pieces;
  std::vector<std::string> keys;
};

TEST(PosixTerminal, KeysWhoseBytesArriveApart) {
  const SplitKey cases[] = {
      {"arrow right, its ESC alone first", {"\x1b", "[C"}, {"\x1b", std::string("\0C", 2)}},
      {"arrow up, byte by byte", {"\x1b", "[", "A"}, {"\x1b", std::string("\0A", 2)}},
      {"F5, its parameters slowly", {"\x1b[", "1", "5", "~"}, {std::string("\0~", 2)}},
      {"F1 in the SS3 form", {"\x1bO", "P"}, {std::string("\0P", 2)}},
      {"F2 of the Linux console", {"\x1b[", "[", "B"}, {std::string("\0B", 2)}},
      {"Esc, then a letter", {"\x1b", "c"}, {"\x1b", "c"}},
      {"Alt with a key at once", {std::string{'\x1b', 'c'}}, {std::string("\0c", 2)}},
      {"Esc twice", {"\x1b", "\x1b", "x"}, {"\x1b", "\x1b", "x"}},
      {"a control byte ends a broken sequence and is a key",
       {"\x1b[1", "\r"},
       {std::string{'\0', '1'}, "\n"}},
  };
  for (const SplitKey& test : cases) {
    SCOPED_TRACE(test.name);
    const std::size_t count = test.keys.size();
    PtyChild child([count](Child& out) {
      auto terminal = make_system_terminal();
      for (std::size_t i = 0; i < count; ++i) out.report(terminal->read_key());
    });
    ASSERT_TRUE(child.wait_until_raw());
    for (const std::string& piece : test.pieces) {
      child.type(piece);
      poll(nullptr, 0, 120);
    }
    for (const std::string& key : test.keys) EXPECT_EQ(child.next_result(), describe(key));
    EXPECT_TRUE(ended_normally(child.finish()));
  }
}

// Over a slow link an arrow key's ESC may come alone; the rest of the key is
// no answer.
TEST(PosixTerminal, AHotKeyWaitTakesNoPartOfASplitArrowKey) {
  PtyChild child([](Child& out) {
    auto terminal = make_system_terminal();
    Screen screen(*terminal);
    screen.hot_key_line({" Quit <", key("Q"), ">, Abort <", key("A"), "> or continue <", key("C"), "> ? "});
    out.say(std::string(1, screen.hot_key_wait("QAC")));
    out.say(std::string(1, screen.hot_key_wait("QAC")));
  });
  ASSERT_TRUE(child.wait_until_raw());
  for (const char* piece : {"\x1b", "[C", "\x1b", "[A", "q"}) {
    child.type(piece);
    poll(nullptr, 0, 50);
  }
  EXPECT_EQ(child.next_result(), "Q");
  for (const char* piece : {"\x1b", "[", "C", "\x1b", "O", "A", "c"}) {
    child.type(piece);
    poll(nullptr, 0, 50);
  }
  EXPECT_EQ(child.next_result(), "C");
  EXPECT_TRUE(ended_normally(child.finish()));
}

TEST(PosixTerminal, AWaitingKeyUsesNoProcessorTime) {
  PtyChild child([](Child& out) {
    auto terminal = make_system_terminal();
    timespec start;
    timespec stop;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
    out.report(terminal->read_key());
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &stop);
    const long used_ms = (stop.tv_sec - start.tv_sec) * 1000 + (stop.tv_nsec - start.tv_nsec) / 1000000;
    out.say(std::to_string(used_ms));
  });
  ASSERT_TRUE(child.wait_until_raw());
  poll(nullptr, 0, 300);
  child.type("x");
  EXPECT_EQ(child.next_result(), "x");
  const std::string used_ms = child.next_result();
  EXPECT_LT(std::stol(used_ms), 30) << "milliseconds of processor time during a 300 ms wait";
  EXPECT_TRUE(ended_normally(child.finish()));
}

TEST(PosixTerminal, ReadsLinesEchoedAsTyped) {
  PtyChild child([](Child& out) {
    auto terminal = make_system_terminal();
    terminal->write("Date? ");
    out.report(terminal->read_line());
    terminal->write("Again? ");
    out.report(terminal->read_line());
  });
  ASSERT_TRUE(child.wait_for_output("Date? "));
  const termios raw = child.modes();
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u) << "the terminal must not echo by itself";
  EXPECT_NE(raw.c_lflag & ISIG, 0u) << "Ctrl-C must still interrupt";
  child.type("12/05/40\r");
  EXPECT_EQ(child.next_result(), "12/05/40");
  ASSERT_TRUE(child.wait_for_output("Again? "));
  child.type("\x04");  // Ctrl-D on an empty line
  EXPECT_EQ(child.next_result(), "end");
  EXPECT_TRUE(ended_normally(child.finish()));
  EXPECT_EQ(child.output(), "Date? 12/05/40\r\nAgain? \x1b[0m\r\n");
  EXPECT_TRUE(same_modes(child.modes_before(), child.modes()));
}

// Control keys written in octal: \177 DEL, \025 Ctrl-U.
struct TypedLine {
  const char* name;
  std::string typed;
  std::string line;
  std::string echo;
};

TEST(PosixTerminal, LineInputEditsAsTheTerminalsLineModeDid) {
  const TypedLine lines[] = {
      {"Enter as CR", "12/05/40\r", "12/05/40", "12/05/40\r\n"},
      {"Enter as LF", "ab\n", "ab", "ab\r\n"},
      {"an empty line", "\r", "", "\r\n"},
      {"DEL erases a character", "12/06\1775/40\r", "12/05/40", "12/06\b \b5/40\r\n"},
      {"Backspace erases a character", "ab\bc\r", "ac", "ab\b \bc\r\n"},
      {"nothing to erase", "\177\177a\r", "a", "a\r\n"},
      {"the kill key (Ctrl-U) erases the line", "ab\025cd\r", "cd", "ab\b \b\b \bcd\r\n"},
      {"arrows and function keys are ignored", "1\x1b[D\x1bOP\x1b[15~2\r", "12", "12\r\n"},
      {"UTF-8 characters become Windows-1252", "caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD\r", "caf\xE9 \x80 ?",
       "caf\xC3\xA9 \xE2\x82\xAC ?\r\n"},
      {"other control keys do nothing", "a\001\002\035b\r", "ab", "ab\r\n"},
      {"Ctrl-D within a line does nothing", "ab\x04\r", "ab", "ab\r\n"},
      {"a tab shows as one blank", "\t5\1776\r", "\t6", " 5\b \b6\r\n"},
      {"a line takes 255 characters at most", std::string(300, '7') + "\r", std::string(255, '7'),
       std::string(255, '7') + "\r\n"},
  };
  const std::size_t count = std::size(lines);
  PtyChild child([count](Child& out) {
    auto terminal = make_system_terminal();
    for (std::size_t i = 0; i <= count; ++i) {
      terminal->write("P" + std::to_string(i) + "? ");
      if (i < count) out.report(terminal->read_line());
    }
  });
  for (std::size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(lines[i].name);
    const std::string prompt = "P" + std::to_string(i) + "? ";
    const std::string next_prompt = "P" + std::to_string(i + 1) + "? ";
    ASSERT_TRUE(child.wait_for_output(prompt));
    child.type(lines[i].typed);
    EXPECT_EQ(child.next_result(), describe(lines[i].line));
    ASSERT_TRUE(child.wait_for_output(next_prompt));
    const std::size_t from = child.output().find(prompt) + prompt.size();
    EXPECT_EQ(describe(child.output().substr(from, child.output().find(next_prompt) - from)),
              describe(lines[i].echo));
  }
  EXPECT_TRUE(ended_normally(child.finish()));
}

// The restart of the date question: a hot key, then a line.
void hot_key_then_line(Child& out) {
  auto terminal = make_system_terminal();
  Screen screen(*terminal);
  poll(nullptr, 0, 200);  // busy for a while, as when the program reads its files
  screen.hot_key_line({"     German <", key("G"), ">, French <", key("F"), "> side ?"});
  out.say(std::string(1, screen.hot_key_wait("FG")));
  screen.print_line(" Enter the date");
  out.say(screen.line_input(" e.g type 10/05/40"));
  screen.print_line(" The Frontline");
}

TEST(PosixTerminal, KeysTypedAheadShowAsTypedAtThePrompt) {
  std::string at_the_prompt;
  {
    PtyChild child(hot_key_then_line);
    ASSERT_TRUE(child.wait_for_output("side ?"));
    child.type("g");
    EXPECT_EQ(child.next_result(), "G");
    ASSERT_TRUE(child.wait_for_output("10/05/40? "));
    child.type("12/05/40\r");
    EXPECT_EQ(child.next_result(), "12/05/40");
    EXPECT_TRUE(ended_normally(child.finish()));
    at_the_prompt = child.output();
  }
  EXPECT_THAT(at_the_prompt, HasSubstr("10/05/40? 12/05/40\r\n The Frontline\r\n"))
      << describe(at_the_prompt);
  // In one burst while the program is busy, and at the hot-key wait.
  for (const char* when : {"busy", "hot key"}) {
    SCOPED_TRACE(when);
    PtyChild child(hot_key_then_line);
    ASSERT_TRUE(std::string_view(when) == "busy" ? child.wait_until_raw() : child.wait_for_output("side ?"));
    child.type("g12/05/40\r");
    EXPECT_EQ(child.next_result(), "G");
    EXPECT_EQ(child.next_result(), "12/05/40");
    EXPECT_TRUE(ended_normally(child.finish()));
    EXPECT_EQ(describe(child.output()), describe(at_the_prompt));
    EXPECT_TRUE(same_modes(child.modes_before(), child.modes()));
  }
}

TEST(PosixTerminal, ANonBlockingTerminalIsWaitedFor) {
  const std::string row(79, 'x');
  constexpr int row_count = 3000;  // far more than the pty holds
  PtyChild child([&row](Child& out) {
    // As a program run before may leave the terminal; stdout shares the mode.
    fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
    auto terminal = make_system_terminal();
    out.report(terminal->read_key());
    terminal->write("Date? ");
    out.report(terminal->read_line());
    for (int i = 0; i < row_count; ++i) {
      terminal->write(row);
      terminal->end_row();
    }
    terminal->flush();
    out.say("written");
  });
  ASSERT_TRUE(child.wait_until_raw());
  poll(nullptr, 0, 100);  // the child's first read finds nothing
  child.type("f");
  EXPECT_EQ(child.next_result(), "f");
  ASSERT_TRUE(child.wait_for_output("Date? "));
  poll(nullptr, 0, 100);
  child.type("12/05/40\r");
  EXPECT_EQ(child.next_result(), "12/05/40");
  EXPECT_EQ(child.next_result(), "written");
  EXPECT_TRUE(ended_normally(child.finish()));
  std::string rows;
  for (int i = 0; i < row_count; ++i) rows += row + "\r\n";
  EXPECT_TRUE(child.output() == "Date? 12/05/40\r\n" + rows + "\x1b[0m")
      << child.output().size() << " bytes of output, " << rows.size() + 21 << " expected";
  EXPECT_TRUE(same_modes(child.modes_before(), child.modes()));
}

TEST(PosixTerminal, ExitFlushesAndRestores) {
  PtyChild child([](Child&) {
    static Terminal* kept = nullptr;  // alive until exit(), as a program may leave it
    kept = make_system_terminal().release();
    kept->set_colour(Colour::green);
    kept->write("Bye");
    std::exit(0);
  });
  EXPECT_TRUE(ended_normally(child.finish()));
  EXPECT_EQ(child.output(), "\x1b[0;32;40mBye\x1b[0m\r\n");
  EXPECT_TRUE(same_modes(child.modes_before(), child.modes()));
}

struct Interruption {
  const char* name;
  int signal_number;
  const char* typed;  // the key that sends it, or nullptr to send it with kill()
};

TEST(PosixTerminal, ASignalDuringAWaitRestoresTheTerminal) {
  const Interruption interruptions[] = {
      {"Ctrl-C", SIGINT, "\x03"},
      {"SIGTERM", SIGTERM, nullptr},
      {"SIGHUP", SIGHUP, nullptr},
      {"SIGQUIT", SIGQUIT, nullptr},
  };
  for (const Interruption& interruption : interruptions) {
    SCOPED_TRACE(interruption.name);
    PtyChild child([](Child& out) {
      auto terminal = make_system_terminal();
      terminal->set_colour(Colour::red);
      terminal->write("Waiting");
      out.report(terminal->read_key());
    });
    ASSERT_TRUE(child.wait_until_raw());
    // Ctrl-C throws away output not yet read, so take it all first.
    ASSERT_TRUE(child.wait_for_output("Waiting"));
    if (interruption.typed) {
      child.type(interruption.typed);
    } else {
      kill(child.pid(), interruption.signal_number);
    }
    const int status = child.finish();
    EXPECT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), interruption.signal_number);
    EXPECT_EQ(child.output(), "\x1b[0;31;40mWaiting\x1b[0m\r\n");
    EXPECT_TRUE(same_modes(child.modes_before(), child.modes()));
  }
}

// A file that the clean-up of the file work removes on a signal.
char left_file[] = "/tmp/korvale-cleanup-XXXXXX";

// The clean-up of the console and of the file work both run on a signal,
// whichever was pushed first and however often the console was made again;
// a step that writes after the terminal's restore finds its own mode back.
TEST(PosixTerminal, ASignalRunsEveryCleanUpWhicheverCameFirst) {
  std::strcpy(left_file, "/tmp/korvale-cleanup-XXXXXX");
  const int file = mkstemp(left_file);
  ASSERT_GE(file, 0);
  close(file);
  PtyChild child([](Child&) {
    const CleanupStep files(CleanupStage::files, [](void*, int) { unlink(left_file); });
    auto terminal = make_system_terminal();
    terminal.reset();
    terminal = make_system_terminal();
    const CleanupStep report(CleanupStage::after_terminal, [](void*, int) {
      termios modes{};
      const bool own_mode = tcgetattr(0, &modes) == 0 && (modes.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO);
      const std::string_view said = own_mode ? "In its own mode\n" : "Still raw\n";
      write_all(1, said.data(), said.size());
    });
    terminal->set_colour(Colour::red);
    terminal->write("Waiting");
    terminal->read_key();
  });
  ASSERT_TRUE(child.wait_for_output("Waiting"));
  kill(child.pid(), SIGTERM);
  const int status = child.finish();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
  EXPECT_EQ(describe(child.output()), describe("\x1b[0m\x1b[0;31;40mWaiting\x1b[0m\r\nIn its own mode\r\n"));
  EXPECT_TRUE(same_modes(child.modes_before(), child.modes()));
  EXPECT_NE(access(left_file, F_OK), 0) << "the file work's clean-up did not run";
  unlink(left_file);
}

TEST(PosixTerminal, AClosedOutputIsDroppedAndTheRunGoesOn) {
  PtyChild child(
      [](Child& out) {
        auto terminal = make_system_terminal();
        for (int row = 0; row < 2000; ++row) {
          terminal->write("Path not found - .\\P38H\\1\\*.*");
          terminal->end_row();
        }
        terminal->clear();
        out.say("went on");
        // The commands the programs start still end by SIGPIPE as usual.
        pid_t shell = -1;
        char sh[] = "sh";
        char option[] = "-c";
        char script[] = "kill -s PIPE $$; echo not ended";
        char* arguments[] = {sh, option, script, nullptr};
        int status = 0;
        if (posix_spawn(&shell, "/bin/sh", nullptr, nullptr, arguments, environ) == 0 &&
            waitpid(shell, &status, 0) == shell) {
          out.say(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE ? "command ended by SIGPIPE"
                                                                     : "command not ended by SIGPIPE");
        }
        terminal->write("Bye");
        terminal.reset();
        struct sigaction after {};
        sigaction(SIGPIPE, nullptr, &after);
        out.say(after.sa_handler == SIG_DFL ? "default again" : "not the default");
      },
      closed_output());
  EXPECT_EQ(child.next_result(), "went on");
  EXPECT_EQ(child.next_result(), "command ended by SIGPIPE");
  EXPECT_EQ(child.next_result(), "default again");
  EXPECT_TRUE(ended_normally(child.finish()));
}

TEST(PosixTerminal, PipedInputGivesPlainText) {
  PtyChild child(
      [](Child& out) {
        auto terminal = make_system_terminal();
        terminal->set_colour(Colour::yellow);
        terminal->write("Side");
        terminal->clear();
        terminal->clear();
        terminal->write("? ");
        out.report(terminal->read_key());
        out.report(terminal->read_line());
        out.report(terminal->read_line());
        terminal->set_colour(Colour::green);
        terminal->write("Bye");
      },
      piped_input("F\n12/05/40\n"));
  EXPECT_EQ(child.next_result(), "F");
  EXPECT_EQ(child.next_result(), "12/05/40");
  EXPECT_EQ(child.next_result(), "end");
  EXPECT_TRUE(ended_normally(child.finish()));
  // The pty's output processing turns each "\n" into CR LF.
  EXPECT_EQ(child.output(), "Side\r\n? 12/05/40\r\nBye");
  EXPECT_TRUE(same_modes(child.modes_before(), child.modes()));
}

// The notice of an interrupted run comes once the terminal has its own mode
// back, whichever was made first; only while it is armed, and not to a
// terminal that hung up.
TEST(PosixTerminal, ASignalShowsTheArmedNoticeAfterTheTerminalsRestore) {
  struct Case {
    const char* name;
    int signal_number;
    const char* armed;
    std::string output;
  };
  const std::string waiting = "\x1b[0;31;40mWaiting\x1b[0m\r\n";
  const Case cases[] = {
      {"SIGTERM", SIGTERM, "Interrupted.\nRun again.", waiting + "\r\nInterrupted.\r\nRun again.\r\n"},
      {"SIGINT", SIGINT, "Interrupted.", waiting + "\r\nInterrupted.\r\n"},
      {"SIGHUP", SIGHUP, "Interrupted.", waiting},
      {"armed, then disarmed", SIGTERM, "", waiting},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    PtyChild child([&](Child&) {
      const std::unique_ptr<InterruptNotice> notice = make_system_interrupt_notice();
      auto terminal = make_system_terminal();
      notice->arm("Not this one.");
      notice->arm(test.armed);
      terminal->set_colour(Colour::red);
      terminal->write("Waiting");
      terminal->read_key();
    });
    ASSERT_TRUE(child.wait_until_raw());
    ASSERT_TRUE(child.wait_for_output("Waiting"));
    kill(child.pid(), test.signal_number);
    const int status = child.finish();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == test.signal_number) << "status " << status;
    EXPECT_EQ(describe(child.output()), describe(test.output));
    EXPECT_TRUE(same_modes(child.modes_before(), child.modes()));
  }
}

}  // namespace
}  // namespace korvale
