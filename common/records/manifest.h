#pragma once

// The list of the store of originals, "manifest.txt": a plain text file with
// a few comment lines ("#"), one line per name, "kept DIGEST NAME" (the file
// is in the store, and these are its bytes) or "brought NAME" (the simulator
// folder did not hold it), a line "wrote SIZE MTIME DIGEST NAME" for every
// version of a file the add-on's lines wrote under a name (its size,
// modification time and the digest of its bytes), and a last line
// "end COUNT CHECKSUM" that the programs write last: the number of names
// and a checksum of every byte before it. A DIGEST is 64 hexadecimal digits
// (SHA-256), or "-" where nothing is known of the bytes (what a list of an
// earlier version noted). A list without its last line, or whose line does
// not match what comes before, is damaged; so is a name that cannot be a
// file of the simulator folder, or one listed twice. A byte-order mark and
// CR LF line ends (an editor's) are taken.
//
// Lists of earlier versions are read as they were written: version 1.1
// wrote "kept NAME" and "wrote SIZE MTIME NAME" under a heading of its own;
// version 1.0 wrote no "wrote" lines and no last line. The next commit
// writes them anew in the form above.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/store_files.h"

namespace korvale {

struct ManifestEntry {
  enum class Kind { kept, brought };
  Kind kind = Kind::kept;
  std::string name;
  /// Of the kept file's bytes, where the list knows them.
  std::optional<Digest> digest = std::nullopt;

  bool operator==(const ManifestEntry&) const = default;
};

/// A version of a file the add-on wrote under a name.
struct ManifestStamp {
  std::string name;
  FileStamp stamp;
  /// Of its bytes; std::nullopt for what a list of version 1.1 noted, which
  /// proves nothing of the bytes.
  std::optional<Digest> digest = std::nullopt;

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
  enum class Version { one_zero, one_one, current };
  /// A list of version 1.0 noted no versions of what the add-on wrote.
  Version version = Version::current;
};

ParsedManifest parse_manifest(std::string_view text);

/// FNV-1a, 32 bits, as eight hexadecimal digits: what the last line of the
/// list and of the store's other lists checks.
std::string text_checksum(std::string_view text);

}  // namespace korvale
