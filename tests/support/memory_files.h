#pragma once

// Files held in memory for the run flows, with every byte read recorded, so
// a test can tell which reads a run made and in what order.

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "byte_read.h"
#include "dos_names.h"

namespace korvale::testing {

/// Names are taken as the programs form them ("C:\EAW\KORVALE\" +
/// "RANDPLAN.fil") and found in any letter case, as the real byte read finds
/// them; a file's folder is everything up to its last "\" or "/".
class MemoryFiles : public ByteReader {
 public:
  /// A folder text such as "C:\EAW\"; a file's folder need not be added.
  void add_folder(const std::string& folder) { folders_.insert(folded(folder)); }
  void remove_folder(const std::string& folder) { folders_.erase(folded(folder)); }
  /// Writes bytes into a file at a 0-based offset, growing it with 0 bytes.
  void write_at(const std::string& file, std::size_t offset, std::string_view bytes);
  void remove(const std::string& file) { files_.erase(folded(file)); }
  /// The file then exists but cannot be read ("Permission denied").
  void make_unreadable(const std::string& file) { unreadable_.insert(folded(file)); }

  int read_byte(const std::string& file, long position) override;
  bool file_exists(const std::string& file) override { return files_.count(folded(file)) != 0; }
  bool folder_exists(const std::string& folder) override;
  std::optional<long> file_size(const std::string& file) override {
    const auto found = files_.find(folded(file));
    if (found == files_.end()) return std::nullopt;
    return static_cast<long>(found->second.size());
  }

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
  /// By their names with letter case folded.
  std::set<std::string> folders_;
  std::map<std::string, std::string> files_;
  std::set<std::string> unreadable_;
};

/// Writes a "ListOR.fil" (in the current folder) whose path block holds the
/// three folder texts.
void write_path_block(MemoryFiles& files, std::string_view simulator, std::string_view save,
                      std::string_view addon);

/// Writes record k of a skin plan: type code, a byte that is never read, set count.
void write_plan_record(MemoryFiles& files, const std::string& plan_file, int k, int type_code, int set_count);

}  // namespace korvale::testing
