/*
 * Carries out a COPY or ERASE line file by file through the FileWork it was given, so that one
 * failure does not keep the other files from being tried. Both ways in lead to carry_out and
 * differ only in whether the effects are worked out here or handed in. Each failure is told at
 * once under its own file name and also gathered by cause, which gives the shorter text left in
 * failure_reason_.
 */
#include "commands/builtin.h"

#include <utility>
#include <vector>

#include "base/text.h"
#include "commands/line_effects.h"

namespace korvale {

namespace {

/// The files of a line that failed for one cause: the row names the file
/// when it is the only one, and counts them otherwise.
struct FailedFiles {
  std::string verb;
  std::string cause;
  std::string first_shown;
  int count = 0;
};

// A cause met again only raises the count: two copies that fail alike end as the one row "Cannot
// copy 2 files: " and the cause.
void add_failure(std::vector<FailedFiles>& groups, std::string_view verb, const std::string& shown,
                 const std::string& cause) {
  for (FailedFiles& group : groups) {
    if (group.verb == verb && group.cause == cause) {
      ++group.count;
      return;
    }
  }
  groups.push_back({std::string(verb), cause, shown, 1});
}

std::string summary(const std::vector<FailedFiles>& groups) {
  std::string rows;
  for (const FailedFiles& group : groups) {
    if (!rows.empty()) rows += '\n';
    const std::string what = group.count == 1 ? group.first_shown : std::to_string(group.count) + " files";
    // Each row goes through printable by itself, so the line breaks between the rows stay out of
    // it.
    rows += printable("Cannot " + group.verb + " " + what + ": " + group.cause);
  }
  return rows;
}

}  // namespace

void BuiltinInterpreter::tell(std::string_view message) {
  if (say_) say_(printable(message));
}

int BuiltinInterpreter::execute(const Command& command) { return carry_out(line_effects(command, names_)); }

int BuiltinInterpreter::execute_planned(const Command&, const LineEffects& effects) { return carry_out(effects); }

int BuiltinInterpreter::carry_out(const LineEffects& effects) {
  failure_reason_.clear();
  if (effects.refusal) {
    tell(effects.refusal->message);
    // A refusal with status 0, such as an erase that matches nothing, is told but leaves no
    // failure reason.
    if (effects.refusal->status != 0) failure_reason_ = printable(effects.refusal->message);
    return effects.refusal->status;
  }
  std::vector<FailedFiles> failed;
  for (const FileCopy& file : effects.copies) {
    if (const Status copied = work_.replace_whole(file.folder, file.name, *effects.folder, file.landing);
        !copied.ok()) {
      tell("Cannot copy " + file.shown + ": " + copied.reason());
      add_failure(failed, "copy", file.shown, copied.reason());
    }
  }
  for (const ErasedFile& file : effects.erased) {
    if (const Status erased = work_.erase_file(*effects.folder, file.name); !erased.ok()) {
      tell("Cannot erase " + file.shown + ": " + erased.reason());
      add_failure(failed, "erase", file.shown, erased.reason());
    }
  }
  failure_reason_ = summary(failed);
  return failed.empty() ? 0 : 1;
}

}  // namespace korvale
