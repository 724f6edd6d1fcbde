#pragma once

// A file replaced whole: the new bytes go into a new file beside the old one,
// which is renamed over it only once it is complete. A reader of the folder
// sees the old file or the new one, never half of one; a failure, a full disk,
// a size limit or a signal leaves the old file as it was.

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"
#include "base/temporary_name.h"

namespace korvale {

/// Which permission bits the new file gets.
enum class CopyMode {
  /// Those of the file it replaces; a new file gets the usual bits (0666
  /// less the umask). What the built-in COPY does.
  of_replaced,
  /// The source's. What putting back a kept file does.
  of_source,
};

/// Copies the regular file `from` to `to` (host paths) through a temporary
/// file, renamed over `to` when whole: made in the folder of temporary
/// copies of the store in `to`'s folder (temporary_name.h) when that is a
/// folder, else (or when the rename from there cannot cross to `to`) in
/// `to`'s folder. The copy has the
/// source's bytes and modification time. Whatever stood at `to` is replaced,
/// a link included: the link's target and the other names of a hard-linked
/// file keep their bytes. Returns the reason of a failure;
/// a failure leaves `to` as it was and no temporary file.
///
/// While a copy runs, SIGINT, SIGTERM, SIGHUP and SIGQUIT remove its
/// temporary file before they end the program; SIGXFSZ is ignored, so that
/// a file-size limit makes the write fail instead of ending the program.
///
/// `known_new` says that the caller knows nothing stands at `to` (the names
/// the run keeps say so), so it is not looked at first; `replaced`, when
/// given, is what lstat(2) says of `to` (the run looked at it since it last
/// changed), so it is not looked at again.
Status replace_file(const std::string& from, const std::string& to, CopyMode mode, bool known_new = false,
                    const struct stat* replaced = nullptr);

// is_temporary_name() (temporary_name.h) tells the temporary files of
// replace_file, which a copy that was killed may leave.

/// While one lives, the copies of replace_file() push the clean-up of their
/// temporary files once between them all, not once each, and look for the
/// store's folder of temporary copies in a folder once: what a run holds
/// around its lines. A folder of temporary copies removed meanwhile is seen
/// at the next copy, which is then made beside its target.
class CopyBatch {
 public:
  CopyBatch();
  ~CopyBatch();
  CopyBatch(const CopyBatch&) = delete;
  CopyBatch& operator=(const CopyBatch&) = delete;

 private:
  void* batch_;
};

/// The reason of an errno value, as the messages show it.
std::string reason_of(int error);

}  // namespace korvale
