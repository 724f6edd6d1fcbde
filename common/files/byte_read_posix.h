#pragma once

#include <map>
#include <string>

#include "files/byte_read.h"

namespace korvale {

class FolderNameCache;

/// The byte read of the POSIX build, finding names through `names`. A file
/// is read whole, at once, and closed; the byte reads that follow are
/// answered from what was read until the run writes or erases that file (a
/// line of the built-in commands, the keep) or forgets a folder (a line of
/// an outside interpreter), so no file is held open while a line runs and
/// what a line changed is always seen.
class PosixByteReader : public ByteReader {
 public:
  explicit PosixByteReader(FolderNameCache& names) : names_(names) {}
  int read_byte(const std::string& file, long position) override;
  bool file_exists(const std::string& file) override;
  bool folder_exists(const std::string& folder) override;
  std::optional<long> file_size(const std::string& file) override;
  /// For a folder text with a drive letter: the Linux folder of Wine's drive
  /// it was looked for in, and the Wine prefix that WINEPREFIX chose.
  std::string where_looked_for(const std::string& folder) override;

 private:
  /// What was read of a file, and when.
  struct Read {
    unsigned long long changes = 0;
    std::string bytes;
  };

  FolderNameCache& names_;
  /// By host path.
  std::map<std::string, Read> read_;
};

}  // namespace korvale
