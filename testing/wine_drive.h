#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace korvale::testing {

/// Sets WINEPREFIX to `prefix` while it lives and makes Wine's drive C: of
/// that prefix the folder `drive`, so folder texts such as "C:\EAW\" name real
/// folders of a test.
class WineDrive {
 public:
  WineDrive(const std::filesystem::path& prefix, const std::filesystem::path& drive);
  ~WineDrive();
  WineDrive(const WineDrive&) = delete;
  WineDrive& operator=(const WineDrive&) = delete;

 private:
  std::optional<std::string> previous_;
};

}  // namespace korvale::testing
