/*
 * The arithmetic of a bounded tail read: one byte more than the bound is read, so a line starting
 * right there survives.
 */
#include "runs/log_file.h"

namespace korvale {

std::uint64_t tail_start(std::uint64_t size, std::size_t bound) {
  return size > bound ? size - bound - 1 : 0;
}

std::string from_whole_line(std::string bytes, std::uint64_t start) {
  if (start == 0) return bytes;
  const std::size_t end = bytes.find('\n');
  if (end == std::string::npos) return {};
  bytes.erase(0, end + 1);
  return bytes;
}

}  // namespace korvale
