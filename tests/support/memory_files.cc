/*
 * Holds file contents in maps keyed by folded names and answers byte reads from them, throwing the
 * FatalError messages a run can meet. Writing a file also registers its folder, which read_byte()
 * checks before it looks for the file. The two free functions lay out binary records through
 * write_at().
 */
#include "memory_files.h"

#include "fatal_error.h"

namespace korvale::testing {

namespace {

// Keeps the separator: "C:\EAW\EAW.EXE" gives "C:\EAW\", and a bare name gives an empty text,
// which stands for the current folder and is not checked.
std::string folder_of(const std::string& file) {
  const std::size_t separator = file.find_last_of("\\/");
  return separator == std::string::npos ? std::string() : file.substr(0, separator + 1);
}

}  // namespace

void MemoryFiles::write_at(const std::string& file, std::size_t offset, std::string_view bytes) {
  std::string& content = files_[folded(file)];
  // Grows but never shrinks: 64 bytes at offset 3008 of a new file make it 3072 long, the first
  // 3008 being 0.
  if (content.size() < offset + bytes.size()) content.resize(offset + bytes.size(), '\0');
  content.replace(offset, bytes.size(), bytes);
  if (!folder_of(file).empty()) folders_.insert(folded(folder_of(file)));
}

bool MemoryFiles::folder_exists(const std::string& folder) { return folders_.count(folded(folder)) != 0; }

int MemoryFiles::read_byte(const std::string& file, long position) {
  // Recorded before the checks, so reads that throw are listed as well.
  reads.push_back({file, position});
  const std::string name = folded(file);
  const std::string folder = folder_of(name);
  if (!folder.empty() && folders_.count(folder) == 0) throw FatalError("Path not found");
  if (folders_.count(name + "\\") != 0 || folders_.count(name + "/") != 0)
    throw FatalError("Path/File access error");
  if (unreadable_.count(name) != 0) throw FatalError("Permission denied");
  const auto found = files_.find(name);
  // Positions count from 1, so a 3-byte file has 1 to 3; a missing file or a position outside it
  // reads as 0.
  if (found == files_.end() || position < 1 || static_cast<std::size_t>(position) > found->second.size())
    return 0;
  return static_cast<unsigned char>(found->second[static_cast<std::size_t>(position - 1)]);
}

std::vector<long> MemoryFiles::positions_read(const std::string& file) const {
  std::vector<long> positions;
  for (const Read& read : reads) {
    if (read.file == file) positions.push_back(read.position);
  }
  return positions;
}

void write_path_block(MemoryFiles& files, std::string_view simulator, std::string_view save,
                      std::string_view addon) {
  auto slot = [](std::string_view text) {
    std::string bytes(text);
    // Exactly 64 bytes, zero-filled or cut, so that each slot ends where the next begins: 3008 +
    // 64 = 3072.
    bytes.resize(64, '\0');
    return bytes;
  };
  files.write_at("ListOR.fil", 3008, slot(simulator));
  files.write_at("ListOR.fil", 3072, slot(save));
  files.write_at("ListOR.fil", 3136, slot(addon));
}

void write_plan_record(MemoryFiles& files, const std::string& plan_file, int k, int type_code,
                       int set_count) {
  files.write_at(plan_file, static_cast<std::size_t>(16 * k),
                 std::string{static_cast<char>(type_code), '\x55', static_cast<char>(set_count)});
}

}  // namespace korvale::testing
