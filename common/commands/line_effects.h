#pragma once

// What a "COPY " or "ERASE " line does to the files, worked out once from the
// names in the folders: the built-in commands carry it out (builtin.h), and
// the keep keeps beforehand what it will change (keep.h). Both ask here, so
// what the keep keeps and what the built-in commands change cannot differ.
//
// Folders and names are as NameLookup gives them; the texts shown in messages
// are in Windows-1252, as the line writes its operands.

#include <optional>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "names/name_lookup.h"

namespace korvale {

/// A file a COPY reads, and the name it is written to in the line's folder.
struct FileCopy {
  std::string folder;
  std::string name;
  /// The file as the line names it, for messages.
  std::string shown;
  /// Its name in the destination folder: its own, the destination's file
  /// name, or the entry there whose name differs from that only in letter
  /// case (a copy writes over it rather than beside it).
  std::string landing;
};

/// A file an ERASE removes from the line's folder.
struct ErasedFile {
  std::string name;
  /// The file as the line names it, for messages.
  std::string shown;
};

/// A line the built-in commands do not carry out: they show `message` and
/// return `status`.
struct Refusal {
  std::string message;
  int status = 1;
};

struct LineEffects {
  /// The folder the line changes: a COPY's destination folder, an ERASE's
  /// pattern's (or the folder an ERASE names). std::nullopt when the line
  /// reaches none: a folder on the way is missing, or a COPY names no file.
  std::optional<std::string> folder;
  std::vector<FileCopy> copies;
  std::vector<ErasedFile> erased;
  /// Set when the built-in commands change nothing. `copies` and `erased`
  /// still list what the line names, since another interpreter may act on
  /// it (cmd.exe joins several files into one, and erases the files of a
  /// folder an ERASE names), and the keep keeps that too.
  std::optional<Refusal> refusal;
};

/// The effects of a line, the built-in commands' way:
/// - a COPY source is a pattern (its matching files), a folder (every file in
///   it) or a file; the destination is a folder or a pattern (each file keeps
///   its name there) or a file name (one file only, under that name);
/// - an ERASE pattern removes its matching files; a plain name removes every
///   file of that name in any letter case, as a wildcard does;
/// - refused, with the message: a missing folder ("Path not found - "), no
///   file ("File not found - "; for an ERASE with status 0), several files
///   into one file, a file onto itself, an ERASE of a folder.
LineEffects line_effects(const Command& command, NameLookup& names);

}  // namespace korvale
