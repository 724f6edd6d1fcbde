#pragma once

// The byte read, the one way the programs look into data files, behind an
// interface so that a run can be driven with files held in memory.

#include <memory>
#include <optional>
#include <string>

namespace korvale {

class ByteReader {
 public:
  virtual ~ByteReader() = default;
  /// The value 0 to 255 of the byte at a 1-based position of a file. No
  /// file is held open between two reads, and a read after a command line
  /// sees the file as that line left it, so the commands may replace or
  /// erase it at any time; two reads with no line between them may be
  /// answered from one read of the file. A position past the end, or a file
  /// that does not exist, reads as 0; the file is only read, never created.
  /// Throws FatalError "Path not found" when a folder in the name does not
  /// exist, "Permission denied" when the file exists but cannot be read, and
  /// "Path/File access error" when the name is a folder or no file, and
  /// "The file X could not be read" with the system's reason on any other
  /// error of the file system.
  virtual int read_byte(const std::string& file, long position) = 0;
  /// Whether the file exists (a folder of that name does not count).
  virtual bool file_exists(const std::string& file) = 0;
  /// Whether a folder text (a prefix ending with "\" or "/") names an
  /// existing folder.
  virtual bool folder_exists(const std::string& folder) = 0;
  /// The size in bytes of an existing file; std::nullopt when there is no
  /// such file or this reader does not know. An error of the file system
  /// throws FatalError, as a lookup does.
  virtual std::optional<long> file_size(const std::string& /*file*/) { return std::nullopt; }
  /// Rows (separated by "\n") that tell where a folder text was looked for
  /// when that is not plain from the text (POSIX: a drive letter stands for a
  /// folder of the Wine prefix); empty otherwise.
  virtual std::string where_looked_for(const std::string& /*folder*/) { return {}; }
};

}  // namespace korvale
