/*
 * Builds a temporary name from two numbers, and recognises one by taking off the same prefix and
 * suffix and testing what is left.
 */
#include "base/temporary_name.h"

namespace korvale {

namespace {

constexpr std::string_view prefix = ".korvale-";
constexpr std::string_view suffix = ".tmp";

bool is_number(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::string temporary_name(unsigned long process, unsigned long count) {
  return std::string(prefix) + std::to_string(process) + "-" + std::to_string(count) + std::string(suffix);
}

bool is_temporary_name(std::string_view name) {
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return false;
  name.remove_prefix(prefix.size());
  name.remove_suffix(suffix.size());
  // Splits at the first dash, so a further one lands in the count and fails the digit test:
  // "1-2-3" gives "1" and "2-3".
  const std::size_t dash = name.find('-');
  return dash != std::string_view::npos && is_number(name.substr(0, dash)) &&
         is_number(name.substr(dash + 1));
}

}  // namespace korvale
