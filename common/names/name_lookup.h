#pragma once

// How the meaning of a command line (line_effects.h), the keep and restore
// find names: what an operand of a command line names, and which files of a
// folder a pattern or a name stands for, found the way this platform's
// commands find them. Names and folders are UTF-8 texts in the platform's
// form (POSIX: host paths as found; Windows: the system's paths).

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvale {

/// What an operand of a command line names.
struct FoundOperand {
  enum class Kind { missing, folder, name, pattern };
  /// missing: a folder on the way does not exist.
  Kind kind = Kind::missing;
  /// folder: the folder itself; name and pattern: the folder that holds it.
  std::string folder = {};
  /// name: the last component, as found when a file of that name exists,
  /// else as written; pattern: the pattern.
  std::string name = {};
  /// name: whether a regular file of that name exists.
  bool exists = false;
};

class NameLookup {
 public:
  virtual ~NameLookup() = default;

  virtual FoundOperand find(std::string_view operand) = 0;

  /// The regular files of a folder that a pattern matches, as ERASE matches
  /// them: letter case ignored, "*" within the name and within the extension,
  /// "*.*" every file (on Windows the system's search, which also matches
  /// short 8.3 names).
  virtual std::vector<std::string> matching(const std::string& folder, std::string_view pattern) = 0;

  /// For each name, the regular files of the folder that a COPY to that name
  /// writes over: on POSIX every file of that name in any letter case (a
  /// case-sensitive folder may hold several); on Windows the one the system
  /// opens for it. Empty where there is none.
  virtual std::vector<std::vector<std::string>> files_named(const std::string& folder,
                                                            std::span<const std::string> names) = 0;

  /// The name a file copied into a folder under `name` is written to: on
  /// POSIX the entry there (a file or not) whose name differs from it only in
  /// letter case, the exact one first, when there is one, else `name`; on
  /// Windows `name`, since the system writes over the entry of that name in
  /// any letter case and keeps its spelling.
  virtual std::string landing_name(const std::string& folder, const std::string& name) = 0;

  /// One text for all names that differ only in letter case.
  virtual std::string key(std::string_view name) const = 0;
};

}  // namespace korvale
