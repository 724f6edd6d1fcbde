#pragma once

// The list of the store of originals, "manifest.txt": a plain text file with
// a few comment lines ("#"), one line per name, "kept NAME" (the file is in
// the store) or "brought NAME" (the simulator folder did not hold it), a line
// "wrote SIZE MTIME NAME" for every version of a file the add-on's lines
// wrote under a name (its size and modification time), and a
// last line "end COUNT CHECKSUM" that the programs write last: the number of
// names and a checksum of every byte before it. A list without that line, or
// whose line does not match what comes before, is damaged; so is a name that
// cannot be a file of the simulator folder, or one listed twice. A byte-order
// mark and CR LF line ends (an editor's) are taken.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store_files.h"

namespace korvale {

struct ManifestEntry {
  enum class Kind { kept, brought };
  Kind kind = Kind::kept;
  std::string name;

  bool operator==(const ManifestEntry&) const = default;
};

/// A version of a file the add-on wrote under a name.
struct ManifestStamp {
  std::string name;
  FileStamp stamp;

  bool operator==(const ManifestStamp&) const = default;
};

/// Why a name cannot stand in the list (it is no name of a file directly in
/// a folder: empty, "." or "..", with "/", "\", NUL or another control byte,
/// or longer than 255 bytes); std::nullopt when it can.
std::optional<std::string> manifest_name_fault(std::string_view name);

/// The list of `entries` and `stamps`, whose names have no fault.
std::string manifest_text(std::span<const ManifestEntry> entries, std::span<const ManifestStamp> stamps = {});

struct ParsedManifest {
  std::vector<ManifestEntry> entries;
  std::vector<ManifestStamp> stamps;
  /// The number (from 1) of the first damaged line (a cut list: the line
  /// after the last); 0 when the list is whole.
  int damaged_line = 0;
  /// What is wrong there, e.g. "line 3 is neither a kept nor a brought name".
  std::string damage;
  /// A list of version 1.0, which noted no versions of what the add-on wrote.
  bool from_version_one = false;
};

ParsedManifest parse_manifest(std::string_view text);

}  // namespace korvale
