/*
 * Turns operands into COPY and ERASE lines and hands them to an interpreter one at a time. A
 * Command keeps its operands bare and line() quotes them anew on each call, so both length checks
 * measure the quoted text that is also recorded for failures. A caller can check a whole run up
 * front, and run() checks its own line again before anything else happens.
 */
#include "commands/commands.h"

#include <algorithm>

#include "base/fatal_error.h"
#include "commands/interpreter.h"

namespace korvale {

std::string quoted_operand(std::string_view operand) {
  if (operand.find_first_of(" \t&|<>^,;=+") == std::string_view::npos) return std::string(operand);
  return "\"" + std::string(operand) + "\"";
}

std::string folder_operand(std::string_view folder) {
  return std::string(folder.substr(0, folder.empty() ? 0 : folder.size() - 1));
}

std::string Command::line() const {
  if (verb == Verb::erase) return "ERASE " + quoted_operand(source);
  return "COPY " + quoted_operand(source) + separator + quoted_operand(destination);
}

Command copy_command(std::string source, std::string destination, std::string separator) {
  return {Command::Verb::copy, std::move(source), std::move(separator), std::move(destination)};
}

Command erase_command(std::string pattern) { return {Command::Verb::erase, std::move(pattern), {}, {}}; }

namespace {

[[noreturn]] void too_long(std::size_t longest) {
  throw FatalError("Illegal function call",
                   "The folders in ListOR.fil are too long for a command line:\n"
                   "the longest line would be " +
                       std::to_string(longest) + " characters, and the limit is " +
                       std::to_string(max_line_length) + ".\n" + std::string(shorter_folders_advice()));
}

void check_length(const Command& command) {
  if (const std::size_t length = command.line().size(); length > max_line_length) too_long(length);
}

}  // namespace

void CommandRunner::check_lengths(std::span<const Command> commands) {
  std::size_t longest = 0;
  // The maximum is taken over every line before throwing: lengths 124, 136 and 125 report 136. An
  // empty span passes.
  for (const Command& command : commands) longest = std::max(longest, command.line().size());
  if (longest > max_line_length) too_long(longest);
}

void CommandRunner::run(const Command& command) {
  check_length(command);
  if (before_command_) before_command_();
  const int status = interpreter_.execute(command);
  // The reason is asked for straight after the failing line, before another command can run.
  const std::string reason = status == 0 ? std::string() : interpreter_.failure_reason();
  // The observer is called before the failure is stored, so failures() does not yet hold this
  // line.
  if (line_done_) line_done_(command, status, reason);
  if (status == 0) return;
  failures_.push_back({command, reason});
  if (command.verb == Command::Verb::copy) {
    failed_copies_.push_back(command.line());
  } else {
    failed_erases_.push_back(command.line());
  }
}

}  // namespace korvale
