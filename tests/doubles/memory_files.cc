/*
 * Keeps a file store in memory on top of MemoryFolders, which resolves names and holds the
 * contents. Paths go through its lookup where that finds something and otherwise fall back to the
 * text with its slashes made uniform. Reads are logged before they can fail, so a test can check
 * which positions were asked for. The free functions at the end lay out binary records through
 * write_at.
 */
#include "doubles/memory_files.h"

#include <algorithm>

#include "base/dos_names.h"
#include "base/fatal_error.h"

namespace korvale::testing {

namespace {

/// A text's path as it is written, without a closing "/": "C:\EAW\" is
/// "C:/EAW", "ListOR.fil" is "./ListOR.fil".
std::string written_path(const std::string& text) {
  std::string path = text;
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.find('/') == std::string::npos) path = "./" + path;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Needs a path with a "/" in it, which written_path provides: "./ListOR.fil" gives ".".
std::string folder_part(const std::string& path) { return path.substr(0, path.rfind('/')); }

}  // namespace

MemoryFiles::MemoryFiles(MemoryFolders& folders) : folders_(folders) { folders_.add_folder("."); }

std::string MemoryFiles::path_of(const std::string& text) {
  const FoundOperand named = folders_.find(text);
  switch (named.kind) {
    case FoundOperand::Kind::folder:
      return named.folder;
    case FoundOperand::Kind::name:
    case FoundOperand::Kind::pattern:
      return folders_.joined(named.folder, named.name);
    case FoundOperand::Kind::missing:
      break;
  }
  return written_path(text);
}

std::optional<MemoryFile> MemoryFiles::found(const std::string& file) {
  const FoundOperand named = folders_.find(file);
  if (named.kind != FoundOperand::Kind::name || !named.exists) return std::nullopt;
  return folders_.file(folders_.joined(named.folder, named.name));
}

void MemoryFiles::add_folder(const std::string& folder) {
  if (!folders_.folder_named(written_path(folder))) folders_.add_folder(written_path(folder));
}

void MemoryFiles::remove_folder(const std::string& folder) {
  folders_.take_away_folder(written_path(folder));
}

void MemoryFiles::write_at(const std::string& file, std::size_t offset, std::string_view bytes) {
  // The folder is made before path_of runs, so that the lookup has a folder to find the name in.
  add_folder(folder_part(written_path(file)));
  const std::string path = path_of(file);
  MemoryFile written = folders_.file(path).value_or(MemoryFile{});
  // The file only ever grows here: 3 bytes at offset 32 of an empty file make it 35 long, the
  // first 32 zero. Bytes outside the written range, the time and the mode are kept.
  if (written.bytes.size() < offset + bytes.size()) written.bytes.resize(offset + bytes.size(), '\0');
  written.bytes.replace(offset, bytes.size(), bytes);
  folders_.add_file(path, std::move(written.bytes), written.mtime, written.mode);
}

// The folded path is the key, and read_byte folds the same way, so both must go through path_of to
// match. Only read_byte looks at this set; file_size still answers.
void MemoryFiles::make_unreadable(const std::string& file) { unreadable_.insert(folded(path_of(file))); }

void MemoryFiles::remove(const std::string& file) {
  if (found(file)) folders_.erase_line_file(path_of(file));
}

bool MemoryFiles::folder_exists(const std::string& folder) {
  return folders_.find(folder).kind == FoundOperand::Kind::folder;
}

int MemoryFiles::read_byte(const std::string& file, long position) {
  reads.push_back({file, position});
  const FoundOperand named = folders_.find(file);
  if (named.kind == FoundOperand::Kind::missing) throw FatalError("Path not found");
  if (named.kind == FoundOperand::Kind::folder) throw FatalError("Path/File access error");
  if (unreadable_.count(folded(path_of(file))) != 0) throw FatalError("Permission denied");
  const std::optional<MemoryFile> bytes = found(file);
  // Positions count from 1, so position 1 is bytes[0]. A file that does not exist or a position
  // outside it gives 0 and does not throw, just like a stored zero byte.
  if (!bytes || position < 1 || static_cast<std::size_t>(position) > bytes->bytes.size()) return 0;
  return static_cast<unsigned char>(bytes->bytes[static_cast<std::size_t>(position - 1)]);
}

std::optional<long> MemoryFiles::file_size(const std::string& file) {
  const std::optional<MemoryFile> bytes = found(file);
  if (!bytes) return std::nullopt;
  return static_cast<long>(bytes->bytes.size());
}

std::vector<long> MemoryFiles::positions_read(const std::string& file) const {
  std::vector<long> positions;
  for (const Read& read : reads) {
    // Compares the text exactly as the caller gave it to read_byte, so another spelling of the
    // same path does not match.
    if (read.file == file) positions.push_back(read.position);
  }
  return positions;
}

void write_path_block(MemoryFiles& files, std::string_view simulator, std::string_view save,
                      std::string_view addon) {
  auto slot = [](std::string_view text) {
    std::string bytes(text);
    // Each slot is exactly 64 bytes, zero-filled or cut, so that the three lie end to end: 3008 +
    // 64 = 3072 and 3072 + 64 = 3136.
    bytes.resize(64, '\0');
    return bytes;
  };
  files.write_at("ListOR.fil", 3008, slot(simulator));
  files.write_at("ListOR.fil", 3072, slot(save));
  files.write_at("ListOR.fil", 3136, slot(addon));
}

void write_plan_record(MemoryFiles& files, const std::string& plan_file, int k, int type_code,
                       int set_count) {
  // Records are 16 bytes apart with k counted from 0, so k = 2 writes bytes 32 to 34 and leaves
  // the record's other 13 as they were.
  files.write_at(plan_file, static_cast<std::size_t>(16 * k),
                 std::string{static_cast<char>(type_code), '\x55', static_cast<char>(set_count)});
}

}  // namespace korvale::testing
