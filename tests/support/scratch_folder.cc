/*
 * Gives tests a temporary folder and a changed current folder, each undone by its destructor, plus
 * helpers that write, patch and read whole files. Constructors and helpers throw when they fail,
 * while the destructors drop file system errors. A CurrentFolder inside a ScratchFolder belongs
 * after it, so that it leaves before the folder is removed.
 */
#include "support/scratch_folder.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>
#include <vector>

namespace korvale::testing {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
  // A new folder of a random name: create_directory() makes none that is there.
  std::random_device random;
  const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "korvale-test-";
    // The array's size counts its closing null, so 37 - 1 leaves 36 characters to pick from.
    for (int i = 0; i < 8; ++i) name += letters[random() % (sizeof letters - 1)];
    const fs::path folder = fs::temp_directory_path() / name;
    if (fs::create_directory(folder)) {
      path_ = folder;
      return;
    }
  }
  throw std::runtime_error("cannot make a scratch folder");
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // Folders made unreadable by a test are opened again so they can go.
  for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    // The iterator enters a folder only on increment(), so rights added here come in time to list
    // its contents.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(path_, ignored);
}

std::string ScratchFolder::dos(std::string_view relative) const {
  std::string name = path_.string();
  std::replace(name.begin(), name.end(), '/', '\\');
  if (!relative.empty()) name += "\\" + std::string(relative);
  return name;
}

CurrentFolder::CurrentFolder(const fs::path& folder) : previous_(fs::current_path()) {
  fs::current_path(folder);
}

CurrentFolder::~CurrentFolder() {
  std::error_code ignored;
  fs::current_path(previous_, ignored);
}

void write_file(const fs::path& file, std::string_view bytes) {
  if (file.has_parent_path()) fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

void write_at(const fs::path& file, std::size_t offset, std::string_view bytes) {
  std::string content = fs::exists(file) ? read_file(file) : std::string();
  // replace() throws for an offset past the end, so growing comes first: 2 bytes at offset 4 of a
  // 3-byte file make it 6 long, with byte 3 zero.
  if (content.size() < offset + bytes.size()) content.resize(offset + bytes.size(), '\0');
  content.replace(offset, bytes.size(), bytes);
  write_file(file, content);
}

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A missing file throws; an empty one gives an empty string.
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace korvale::testing
