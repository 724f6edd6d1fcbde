#include "program/folder_check.h"

#include "base/fatal_error.h"
#include "base/temporary_name.h"

namespace korvale {

namespace {

[[noreturn]] void cannot_write(const std::string& reason) {
  throw FatalError("The simulator folder cannot be written: " + reason + ".", "Nothing was changed.");
}

}  // namespace

void check_folder_writable(FolderFiles& folder, const std::optional<std::string>& host) {
  if (!host) cannot_write("it is not a folder");
  // A temporary name of no process: no other writer uses it, and restore
  // removes one that a killed run left.
  const std::string probe = temporary_name(0, 0);
  if (const Status probed = folder.store.probe(*host, probe); !probed.ok()) cannot_write(probed.reason());
}

}  // namespace korvale
