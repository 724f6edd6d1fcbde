#pragma once

// The list of the store of originals, "manifest.txt": a plain text file with
// a few comment lines ("#") and one line per name, "kept NAME" (the file is
// in the store) or "brought NAME" (the simulator folder did not hold it).
// A backslash, a line feed or a carriage return in a name is written "\\",
// "\n", "\r".

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvale {

struct ManifestEntry {
  enum class Kind { kept, brought };
  Kind kind = Kind::kept;
  std::string name;

  bool operator==(const ManifestEntry&) const = default;
};

std::string manifest_text(std::span<const ManifestEntry> entries);

struct ParsedManifest {
  std::vector<ManifestEntry> entries;
  /// The number (from 1) of the first line that is neither a comment, nor
  /// empty, nor an entry; 0 when there is none.
  int damaged_line = 0;
};

ParsedManifest parse_manifest(std::string_view text);

}  // namespace korvale
