#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace korvale::testing {

/// A fresh temporary folder, removed again with everything in it.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  /// The folder as a folder text, ending with "/".
  std::string text() const { return path_.string() + "/"; }
  /// A name in the folder as a command line writes it: the folder with
  /// backslashes for its slashes, then "\" and `relative` as it is given
  /// ("EAW\P*.TPC"); the folder alone when `relative` is empty.
  std::string dos(std::string_view relative = {}) const;

 private:
  std::filesystem::path path_;
};

/// Makes the current folder another one while it lives.
class CurrentFolder {
 public:
  explicit CurrentFolder(const std::filesystem::path& folder);
  ~CurrentFolder();
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

/// Writes a file (and its folders) with the given bytes.
void write_file(const std::filesystem::path& file, std::string_view bytes);
/// Writes bytes into a file at a 0-based offset, growing it with 0 bytes as needed.
void write_at(const std::filesystem::path& file, std::size_t offset, std::string_view bytes);
std::string read_file(const std::filesystem::path& file);

}  // namespace korvale::testing
