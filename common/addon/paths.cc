#include "addon/paths.h"

#include <optional>

#include "base/fatal_error.h"
#include "files/byte_read.h"

namespace korvale {

std::string read_text(ByteReader& files, const std::string& file, long offset, int max_length) {
  std::string text;
  for (int i = 0; i < max_length; ++i) {
    const int byte = files.read_byte(file, offset + i + 1);
    if (byte == 0) break;
    text += static_cast<char>(byte);
  }
  return text;
}

Folders read_path_block(ByteReader& files) {
  Folders folders;
  folders.simulator = read_text(files, list_file_name, simulator_slot, slot_text_length);
  folders.save = read_text(files, list_file_name, save_slot, slot_text_length);
  folders.addon = read_text(files, list_file_name, addon_slot, slot_text_length);
  return folders;
}

std::string usable_folder(std::string text, std::string_view which, std::string_view unsafe_characters) {
  const std::string named = "The " + std::string(which) + " in " + list_file_name;
  // Empty, every name would be one of the current folder's files.
  if (text.empty()) throw FatalError(named + " is empty");
  // Control characters and double quotes could end the quoting of an
  // operand or the line itself; the interpreter acts on its unsafe ones.
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32) {
      throw FatalError(named + " holds a control character (byte " + std::to_string(byte) + ")",
                       "A command line cannot carry it.");
    }
    if (c == '"') throw FatalError(named + " holds a double quote", "It would end the quotes of a command line.");
    if (unsafe_characters.find(c) != std::string_view::npos) {
      throw FatalError(named + " holds \"" + std::string(1, c) + "\"",
                       "The command interpreter would expand it in the command lines, even in quotes.");
    }
  }
  // A Linux path ("/home/me/eaw") goes on with its own separator, so that
  // the messages that name its files name them the Linux way.
  const bool linux_path = text.front() == '/' && text.find('\\') == std::string::npos;
  if (text.back() != '\\' && text.back() != '/') text += linux_path ? '/' : '\\';
  return text;
}

namespace {

std::string existing_folder(ByteReader& files, const std::string& text, std::string_view which,
                            std::string_view refused_characters) {
  std::string folder = usable_folder(text, which, refused_characters);
  if (!files.folder_exists(folder)) {
    const std::string looked = files.where_looked_for(folder);
    throw FatalError("Path not found", "The " + std::string(which) + " in " + list_file_name +
                                           " does not exist: " + text + (looked.empty() ? "" : "\n" + looked));
  }
  return folder;
}

}  // namespace

Folders read_usable_folders(ByteReader& files, std::string_view refused_characters, SaveFolder save_folder) {
  if (!files.file_exists(list_file_name)) {
    throw FatalError("There is no ListOR.fil here: run the program from the add-on folder");
  }
  // The add-on folder's text is the last of the block: a file that ends
  // before it was cut short or is another file.
  if (const std::optional<long> size = files.file_size(list_file_name); size && *size <= addon_slot) {
    throw FatalError(std::string(list_file_name) + " is too short for its path block",
                     "It has " + std::to_string(*size) + " bytes; the folders are at bytes " +
                         std::to_string(simulator_slot + 1) + " to " + std::to_string(addon_slot + 64) + ".");
  }
  Folders folders = read_path_block(files);
  folders.simulator = existing_folder(files, folders.simulator, "simulator folder", refused_characters);
  if (save_folder == SaveFolder::used) {
    folders.save = existing_folder(files, folders.save, "save folder", refused_characters);
  }
  folders.addon = existing_folder(files, folders.addon, "add-on folder", refused_characters);
  return folders;
}

}  // namespace korvale
