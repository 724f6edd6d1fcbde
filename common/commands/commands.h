#pragma once

// The "COPY " and "ERASE " lines through which every change to the
// simulator's files is made, and the runner that hands them on one by one.

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvale {

/// The longest line an interpreter is handed.
inline constexpr std::size_t max_line_length = 124;

/// What to do about folders too long for a command line, in rows separated
/// by '\n', as it works on this platform: the POSIX build finds no short 8.3
/// names, so the folders must move; the Windows build may name a folder by
/// its short name (line_length_posix.cc, line_length_win32.cc).
std::string_view shorter_folders_advice();

struct Command {
  enum class Verb { copy, erase };

  Verb verb = Verb::erase;
  /// COPY: the source operand; ERASE: the pattern.
  std::string source;
  /// COPY: the blanks between the operands, " " or "  ".
  std::string separator;
  /// COPY: the destination operand.
  std::string destination;

  /// The line as an interpreter gets it: verb, operands, separator, with an
  /// operand that holds a blank or one of & | < > ^ , ; = + put in double quotes.
  std::string line() const;
};

Command copy_command(std::string source, std::string destination, std::string separator = " ");
Command erase_command(std::string pattern);

/// The operand in double quotes when it holds a blank or one of & | < > ^ , ; =
/// + (a blank, "," ";" and "=" split it; "+" joins files in a COPY; the others
/// make an interpreter run something else).
std::string quoted_operand(std::string_view operand);

/// A folder prefix without its final character: C:\SIM\ gives C:\SIM.
std::string folder_operand(std::string_view folder);

class Interpreter;

/// A line that returned a non-zero status, and why, as the interpreter said
/// it (empty when it said nothing).
struct FailedLine {
  Command command;
  std::string reason;
};

/// Runs commands one after another and keeps the lines that failed.
class CommandRunner {
 public:
  /// `before_command` runs before every command (the program flushes its
  /// console there, so an interpreter's output follows the program's own).
  explicit CommandRunner(Interpreter& interpreter, std::function<void()> before_command = {})
      : interpreter_(interpreter), before_command_(std::move(before_command)) {}

  /// Throws FatalError "Illegal function call" when any of the lines is
  /// longer than max_line_length, with the longest line's length, the limit
  /// and what to do, in rows of its cause. Called with every line a run can
  /// build before the run's first question or command, so nothing is half
  /// done or answered in vain.
  static void check_lengths(std::span<const Command> commands);

  void run(const Command& command);

  /// Called after every line with its status and, when it failed, the reason.
  using LineDone = std::function<void(const Command& command, int status, const std::string& reason)>;
  void on_line_done(LineDone observer) { line_done_ = std::move(observer); }

  /// Every line that failed, in the order they ran.
  const std::vector<FailedLine>& failures() const { return failures_; }

  /// The lines of the COPY commands that returned a non-zero status.
  const std::vector<std::string>& failed_copies() const { return failed_copies_; }
  /// The lines of the ERASE commands that returned a non-zero status: files
  /// that matched and could not be removed (one that matches nothing is no
  /// failure).
  const std::vector<std::string>& failed_erases() const { return failed_erases_; }

 private:
  Interpreter& interpreter_;
  std::function<void()> before_command_;
  LineDone line_done_;
  std::vector<FailedLine> failures_;
  std::vector<std::string> failed_copies_;
  std::vector<std::string> failed_erases_;
};

}  // namespace korvale
