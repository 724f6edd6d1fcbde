#pragma once

// The byte read over folders held in memory (MemoryFolders), with every byte
// read recorded, so a test can tell which reads a run made and in what
// order. Given the folders of a run, it reads what the store, the log and the
// commands' file work find and change: one world.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "doubles/memory_folders.h"
#include "files/byte_read.h"

namespace korvale::testing {

/// Names are taken as the programs form them ("C:\EAW\KORVALE\" +
/// "RANDPLAN.fil"), a "\" standing for the "/" of the folders' paths
/// ("C:/EAW/KORVALE/RANDPLAN.fil"), and found in any letter case, as the real
/// byte read finds them; a name without a folder is in the current folder
/// "." (which is always there).
class MemoryFiles : public ByteReader {
 public:
  /// Over folders of its own.
  MemoryFiles() : MemoryFiles(own_) {}
  /// Over the folders of a run, which must outlive it.
  explicit MemoryFiles(MemoryFolders& folders);
  MemoryFiles(const MemoryFiles&) = delete;
  MemoryFiles& operator=(const MemoryFiles&) = delete;

  /// A folder text such as "C:\EAW\"; a file's folder need not be added.
  void add_folder(const std::string& folder);
  /// The folder goes, whatever it holds, as if another program removed it.
  void remove_folder(const std::string& folder);
  /// Writes bytes into a file at a 0-based offset, growing it with 0 bytes.
  void write_at(const std::string& file, std::size_t offset, std::string_view bytes);
  void remove(const std::string& file);
  /// A read of the file then fails ("Permission denied"), as of one that
  /// exists but cannot be read.
  void make_unreadable(const std::string& file);

  int read_byte(const std::string& file, long position) override;
  bool file_exists(const std::string& file) override { return found(file).has_value(); }
  bool folder_exists(const std::string& folder) override;
  std::optional<long> file_size(const std::string& file) override;

  struct Read {
    std::string file;
    long position;
    bool operator==(const Read&) const = default;
  };
  /// Every byte read, in order.
  std::vector<Read> reads;
  /// The positions read of one file, in order.
  std::vector<long> positions_read(const std::string& file) const;

 private:
  /// The path of the folders for a text, its letter case as the folders
  /// spell what is there.
  std::string path_of(const std::string& text);
  /// The file a text names, if there is one.
  std::optional<MemoryFile> found(const std::string& file);

  MemoryFolders own_;
  MemoryFolders& folders_;
  /// By their paths, letter case folded.
  std::set<std::string> unreadable_;
};

/// Writes a "ListOR.fil" (in the current folder) whose path block holds the
/// three folder texts.
void write_path_block(MemoryFiles& files, std::string_view simulator, std::string_view save,
                      std::string_view addon);

/// Writes record k of a skin plan: type code, a byte that is never read, set count.
void write_plan_record(MemoryFiles& files, const std::string& plan_file, int k, int type_code, int set_count);

}  // namespace korvale::testing
