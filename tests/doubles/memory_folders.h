#pragma once

// Folders held in memory, for the tests of the keep and restore: the names a
// command finds, the store's file work and the built-in commands' file work,
// with failures on demand, a kill after a number of steps and the state a
// power cut would leave.
//
// Paths are "folder/name". Names and folders are found in any letter case,
// as on both real backends (tests/contract/folder_files_contract.h holds the
// doubles to the contract of the real ones). The power cut takes the worst case for the store:
// what the store writes (files, copies, renames of put_back) lasts only once
// flushed; what erases a file, replace() (which flushes its folder) and the
// lines of the add-on (write_line_file, erase_line_file, the file work of
// the built-in commands) last at once. The lines' file work is no step of
// the store: it is not logged, counted or killed.
//
// Folded (fold_case()), the folders act like those of Windows, FAT or exFAT:
// names that differ only in letter case stand for one file, and a file
// written over one of them keeps the spelling that stands. The power cut is
// not kept apart for the two spellings then.

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "base/digest.h"
#include "commands/builtin.h"
#include "files/store_files.h"
#include "names/name_lookup.h"

namespace korvale::testing {

struct MemoryFile {
  std::string bytes;
  long long mtime = 0;
  int mode = 0644;

  bool operator==(const MemoryFile&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const MemoryFile& file) {
  return out << "\"" << file.bytes << "\" time " << file.mtime << " mode " << std::oct << file.mode
             << std::dec;
}

/// Thrown by the step at which crash_after() lets the process die.
struct Killed {};

class MemoryFolders : public NameLookup, public StoreFiles, public FileWork {
 public:
  /// Names equal ignoring letter case stand for one file from now on.
  void fold_case() { folding_ = true; }
  void add_folder(const std::string& path);
  /// A symbolic link at `path` (to a folder when `to_folder`): as the system
  /// sees it through the link, a folder or a file; entry_kind() tells.
  void add_link(const std::string& path, bool to_folder, std::string bytes = {});
  void add_file(const std::string& path, std::string bytes, long long mtime = 0, int mode = 0644);
  /// The folder, in any letter case, goes at once with all it holds, as if
  /// another program removed it: no step of the store.
  void take_away_folder(const std::string& path);

  std::optional<MemoryFile> file(const std::string& path) const;
  /// The files directly in a folder, by name.
  std::map<std::string, MemoryFile> files_in(const std::string& folder) const;
  bool has_folder(const std::string& path) const { return folders_.count(path) != 0; }
  /// The folder of that path in any letter case, as it was added.
  std::optional<std::string> folder_named(const std::string& path) const;

  /// What a line of the add-on does: lasts at once.
  void write_line_file(const std::string& path, MemoryFile file);
  void erase_line_file(const std::string& path);

  /// The step `operation` ("copy_into", "put_back", "erase", "write_text",
  /// "flush", "replace", "make_folder"; "replace_flush": the flush of the
  /// folder after the rename of replace(); of a line: "replace_whole",
  /// "erase_file") fails with `reason` for a file (or folder) of that last
  /// name, in any folder.
  void fail(const std::string& operation, const std::string& name, const std::string& reason);
  void stop_failing() { failures_.clear(); }
  /// Steps that change something run `steps` times; the next one dies
  /// half-way (a write leaves half the bytes) and throws Killed.
  void crash_after(int steps) { steps_left_ = steps; }
  int steps_taken() const { return steps_taken_; }

  /// The folders as a power cut now would leave them.
  MemoryFolders power_cut() const;

  /// Every step of the store's file work, e.g. "copy_into sim/A.dat -> sim/S".
  std::vector<std::string> log;

  FoundOperand find(std::string_view operand) override;
  std::vector<std::string> matching(const std::string& folder, std::string_view pattern) override;
  std::vector<std::vector<std::string>> files_named(const std::string& folder,
                                                    std::span<const std::string> names) override;
  std::string landing_name(const std::string& folder, const std::string& name) override;
  std::string key(std::string_view name) const override;

  Status replace_whole(const std::string& from_folder, const std::string& from_name,
                       const std::string& to_folder, const std::string& to_name) override;
  Status erase_file(const std::string& folder, const std::string& name) override;

  std::string joined(const std::string& folder, std::string_view name) const override;
  Status make_folder(const std::string& folder) override;
  TextFile read_text(const std::string& folder, std::string_view name) override;
  Status write_text(const std::string& folder, std::string_view name, std::string_view text) override;
  /// Fails as write_text or erase would (an erase that fails leaves the
  /// file); a crash never comes between the two, as in the real backends.
  Status probe(const std::string& folder, std::string_view name) override;
  Status copy_into(const std::string& from_folder, std::string_view name,
                    const std::string& to_folder) override;
  Status put_back(const std::string& from_folder, std::string_view name, const std::string& to_folder) override;
  Status move(const std::string& from_folder, std::string_view from_name, const std::string& to_folder,
              std::string_view to_name) override;
  /// Of the bytes; "digest" counts each file read so.
  std::optional<Digest> digest(const std::string& folder, std::string_view name,
                               Links links = Links::not_followed) override;
  /// A file number for every file written (each write, copy or add_file
  /// makes a new file), and a change time that grows with every change.
  std::optional<FileIdentity> identity(const std::string& folder, std::string_view name,
                                       Links links = Links::not_followed) override;
  /// How many times digest() read a file of that path.
  int digests_of(const std::string& path) const;
  EntryKind entry_kind(const std::string& folder, std::string_view name) override;
  /// The size of the bytes, and the time as it is given.
  std::optional<FileStamp> stamp(const std::string& folder, std::string_view name) override;
  Status flush(const std::string& folder) override;
  Replaced replace(const std::string& folder, std::string_view from, std::string_view to) override;
  Status erase(const std::string& folder, std::string_view name) override;
  Status remove_folder(const std::string& folder) override;

 private:
  struct Entry {
    std::optional<MemoryFile> now;
    std::optional<MemoryFile> durable;
    unsigned long long file = 0;
    long long changed = 0;
  };
  /// Gives the entry of a path a new file number and change time.
  void renew(const std::string& path);
  /// Counts a step; throws Killed when it is the one that dies, after
  /// `half_done` (what a write has got to by then).
  void step(const std::function<void()>& half_done = {});
  Status failure_for(const std::string& operation, const std::string& path) const;
  Status write(const std::string& operation, const std::string& path, MemoryFile file);
  /// Folded: the path of the file that stands for `path`, if any; else `path`.
  std::string standing(const std::string& path) const;

  std::set<std::string> folders_;
  std::set<std::string> links_;
  bool folding_ = false;
  std::map<std::string, Entry> entries_;
  std::map<std::pair<std::string, std::string>, std::string> failures_;
  int steps_left_ = -1;
  int steps_taken_ = 0;
  unsigned long temporary_count_ = 0;
  unsigned long long next_file_ = 1;
  std::map<std::string, int> digests_;
};

}  // namespace korvale::testing
