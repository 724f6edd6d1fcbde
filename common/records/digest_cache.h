#pragma once

// What the store knows of the bytes of files it has looked at: the digest of
// each file, with the identity the file had then (FileIdentity). A file whose
// identity is the same now is untouched since, and its digest is not read
// again; any other file is read. Kept in the store as "digests.txt", one
// line a file, "DEVICE FILE SIZE MTIME CTIME DIGEST PATH", and a last line
// "end COUNT CHECKSUM". It only spares reads: a file that is damaged, cut or
// missing is taken for an empty one, and nothing is ever decided from it
// that the file's own identity does not prove.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/digest.h"
#include "files/store_files.h"

namespace korvale {

inline constexpr std::string_view digest_cache_name = "digests.txt";
inline constexpr std::string_view new_digest_cache_name = "digests.new";

class DigestCache {
 public:
  /// The cache of the store folder `store` (which may not be there yet).
  DigestCache(StoreFiles& files, std::string store);

  /// The digest of the regular file under `name`; std::nullopt when there is
  /// none. Throws FatalError when the file cannot be read.
  std::optional<Digest> of(const std::string& folder, std::string_view name, Links links = Links::not_followed);

  /// That the file now under `name` holds bytes of that digest (the
  /// built-in commands have just written them there).
  void wrote(const std::string& folder, std::string_view name, const Digest& digest);

  /// Writes what this run learnt into the store folder, which must be there;
  /// a failure is no failure of the run: the next run reads the files.
  void save();

 private:
  struct Seen {
    FileIdentity identity;
    Digest digest{};
    bool used = false;
  };
  void load();

  StoreFiles& files_;
  std::string store_;
  bool loaded_ = false;
  bool changed_ = false;
  std::map<std::string, Seen> seen_;
};

}  // namespace korvale
