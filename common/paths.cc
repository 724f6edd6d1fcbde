#include "paths.h"

#include "fatal.h"

namespace korvale {

std::string read_text(const std::string& file, long offset, int max_length) {
  std::string text;
  for (int i = 0; i < max_length; ++i) {
    const int byte = read_byte(file, offset + i + 1);
    if (byte == 0) break;
    text += static_cast<char>(byte);
  }
  return text;
}

Folders read_path_block() {
  Folders folders;
  folders.simulator = read_text(list_file_name, simulator_slot, slot_text_length);
  folders.save = read_text(list_file_name, save_slot, slot_text_length);
  folders.addon = read_text(list_file_name, addon_slot, slot_text_length);
  return folders;
}

std::string usable_folder(std::string text, std::string_view which) {
  const std::string named = "The " + std::string(which) + " in " + list_file_name;
  // Empty, every name would be one of the current folder's files.
  if (text.empty()) {
    throw FatalError(named + " is empty",
                     file_exists(list_file_name)
                         ? ""
                         : "There is no ListOR.fil here: run the program from the add-on folder");
  }
  // No folder name holds these; in a command line they could end the quoting
  // of an operand or the line itself.
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || c == '"') throw FatalError(named + " holds a character no folder name can hold");
  }
  if (text.back() != '\\' && text.back() != '/') text += '\\';
  return text;
}

}  // namespace korvale
