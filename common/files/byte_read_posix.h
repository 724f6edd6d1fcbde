#pragma once

#include "files/byte_read.h"

namespace korvale {

class FolderNameCache;

/// The byte read of the POSIX build, finding names through `names`.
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
  FolderNameCache& names_;
};

}  // namespace korvale
