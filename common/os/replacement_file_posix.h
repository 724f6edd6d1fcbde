#pragma once

// A file that takes the place of another whole, made as a lock file is:
// under a temporary name beside the file it replaces, and on the one list of
// such files from the moment it is made. It is written, then committed by a
// rename over its target, or rolled back: removed. Until then, whatever ends
// the process (exit(), the return from main, SIGINT, SIGTERM, SIGHUP or
// SIGQUIT) removes it, so a reader of the folder sees the old file or the
// whole new one, and no half of one is left. Every create, flush, rename and
// removal goes through the call table (posix_calls.h).

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace korvale {

/// What a commit flushes: the new file before the rename, so that the name
/// never stands for a file whose bytes are not on the disk yet; its folder
/// after it, so that the rename lasts.
struct ReplacementFlush {
  bool file = false;
  bool folder = false;
};

/// What a commit did: whether the new file stands under the target's name,
/// even when the flush of the folder that follows failed; an errno value or 0.
struct Committed {
  bool renamed = false;
  int error = 0;
};

class ReplacementFile {
 public:
  /// Made beside `target` under a temporary name of the process's own
  /// (temporary_name.h), with the permission bits `bits` less the umask.
  ReplacementFile(const std::string& target, mode_t bits);

  /// Made in `folder` (with its last slash), on the file system of its
  /// target, under a temporary name of the process's own.
  struct In {
    std::string folder;
  };
  ReplacementFile(In place, mode_t bits);

  /// Made under `path`, a name the caller gives it beside its target (such
  /// as the store's "manifest.new"): a file that stands there, left by a run
  /// that was killed, is removed first.
  struct Named {
    std::string path;
  };
  ReplacementFile(Named temporary, mode_t bits);

  /// Rolls back what was not committed.
  ~ReplacementFile();

  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  /// 0 when the file was made, else the errno value of the failure; a file
  /// that could not be made is neither written nor committed.
  int error() const { return error_; }
  /// The new file's path.
  const std::string& path() const { return path_; }
  /// Its descriptor, open for writing until the commit or the roll-back.
  int descriptor() const { return descriptor_; }

  /// Writes all of `bytes` at the current offset; 0 or an errno value.
  int write(std::string_view bytes);
  /// Flushes the new file's bytes to the disk; 0 or an errno value.
  int flush();
  /// Closes the descriptor (the file stays on the list), so that a close
  /// that fails is told before the rename; 0 or an errno value.
  int close();

  /// Renames the new file over `target` (in its folder), flushed as asked.
  /// A commit that fails before the rename rolls back.
  Committed commit(const std::string& target, ReplacementFlush flush = {});
  /// Removes the new file; 0 or an errno value (a file already gone is no
  /// failure). It is off the list either way. Does nothing once committed
  /// or rolled back.
  int roll_back();

 private:
  void make(bool given_name, mode_t bits);

  std::string path_;
  int descriptor_ = -1;
  int error_ = 0;
  /// Its place on the list; -1 once it is off the list.
  int slot_ = -1;
};

/// While one lives, the clean-up that removes the files not yet committed
/// stays in place between them, so that a run of many replacements (the
/// files of a COPY line) pushes it once.
class ReplacementBatch {
 public:
  ReplacementBatch();
  ~ReplacementBatch();
  ReplacementBatch(const ReplacementBatch&) = delete;
  ReplacementBatch& operator=(const ReplacementBatch&) = delete;
};

/// Flushes a folder's entries to the disk; 0 or an errno value.
int flush_folder(const std::string& folder);

/// The folder part of a path, its last slash included; empty for a bare name.
std::string folder_part(const std::string& path);

/// Reads a file from `start` to its end, or `most` bytes when fewer; 0 or
/// an errno value, with what was read until then in `bytes`.
int read_from(int descriptor, std::uint64_t start, std::uint64_t most, std::string& bytes);

}  // namespace korvale
