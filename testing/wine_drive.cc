/*
 * Builds a bare Wine prefix on disk, then points the process environment at it until destruction.
 */
#include "wine_drive.h"

#include <stdlib.h>

namespace korvale::testing {

WineDrive::WineDrive(const std::filesystem::path& prefix, const std::filesystem::path& drive) {
  // Copied, because the setenv below may overwrite the text that getenv points to.
  if (const char* value = getenv("WINEPREFIX")) previous_ = value;
  std::filesystem::create_directories(prefix / "dosdevices");
  std::filesystem::create_directories(drive);
  std::filesystem::create_directory_symlink(drive, prefix / "dosdevices" / "c:");
  setenv("WINEPREFIX", prefix.c_str(), 1);
}

WineDrive::~WineDrive() {
  if (previous_) {
    setenv("WINEPREFIX", previous_->c_str(), 1);
  } else {
    unsetenv("WINEPREFIX");
  }
}

}  // namespace korvale::testing
