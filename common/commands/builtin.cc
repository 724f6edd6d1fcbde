#include "builtin.h"

#include "line_effects.h"
#include "text.h"

namespace korvale {

void BuiltinInterpreter::tell(std::string_view message) {
  if (failure_reason_.empty()) failure_reason_ = printable(message);
  if (say_) say_(printable(message));
}

int BuiltinInterpreter::execute(const Command& command) {
  failure_reason_.clear();
  const LineEffects effects = line_effects(command, names_);
  if (effects.refusal) {
    tell(effects.refusal->message);
    if (effects.refusal->status == 0) failure_reason_.clear();
    return effects.refusal->status;
  }
  int status = 0;
  for (const FileCopy& file : effects.copies) {
    if (const Status copied = work_.replace_whole(file.folder, file.name, *effects.folder, file.landing);
        !copied.ok()) {
      tell("Cannot copy " + file.shown + ": " + copied.reason());
      status = 1;
    }
  }
  for (const ErasedFile& file : effects.erased) {
    if (const Status erased = work_.erase_file(*effects.folder, file.name); !erased.ok()) {
      tell("Cannot erase " + file.shown + ": " + erased.reason());
      status = 1;
    }
  }
  return status;
}

}  // namespace korvale
