#pragma once

#include "byte_read.h"

namespace korvale {

class FolderNameCache;

/// The byte read of the POSIX build, finding names through `names`.
class PosixByteReader : public ByteReader {
 public:
  explicit PosixByteReader(FolderNameCache& names) : names_(names) {}
  int read_byte(const std::string& file, long position) override;
  bool file_exists(const std::string& file) override;
  bool folder_exists(const std::string& folder) override;

 private:
  FolderNameCache& names_;
};

}  // namespace korvale
