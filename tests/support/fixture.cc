/*
 * Reads expected texts from disk, rewriting them first on request, and joins lines into the form
 * such a text has.
 */
#include "support/fixture.h"

#include <stdlib.h>

#include <cstring>
#include <filesystem>

#include "support/scratch_folder.h"

namespace korvale::testing {

std::string fixture(const std::string& folder, const std::string& name, const std::string& actual) {
  const std::filesystem::path file = std::filesystem::path(folder) / name;
  const char* update = getenv("KORVALE_UPDATE_FIXTURES");
  // Only the exact value "1" writes; the returned text comes from the file either way.
  if (update != nullptr && std::strcmp(update, "1") == 0) write_file(file, actual);
  return read_file(file);
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace korvale::testing
