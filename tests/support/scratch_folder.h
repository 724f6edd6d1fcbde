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

/// Writes a "ListOR.fil" in `folder` whose path block holds the three folder texts.
void write_path_block(const std::filesystem::path& folder, std::string_view simulator, std::string_view save,
                      std::string_view addon);

}  // namespace korvale::testing
