/*
 * Refuses a run early when the simulator folder cannot be written or lacks its program, or when a
 * dry run's listing would land in a folder that must stay untouched. Each check throws FatalError
 * with a message and a cause, and returns normally when all is well. Folders are looked up through
 * NameLookup, and a host without a value means that no folder is there.
 */
#include "program/folder_check.h"

#include <array>
#include <filesystem>

#include "base/fatal_error.h"
#include "base/temporary_name.h"

namespace korvale {

namespace {

[[noreturn]] void cannot_write(const std::string& reason) {
  throw FatalError("The simulator folder cannot be written: " + reason + ".", "Nothing was changed.");
}

/// A folder of the file work as one absolute text in '/' form, letter case
/// folded where the platform folds it, for comparing with another.
std::string comparable(NameLookup& names, const std::string& folder) {
  // Going through char8_t makes the path read the bytes as UTF-8; a plain char string would be
  // taken in the system's code page on Windows.
  const std::u8string text(folder.begin(), folder.end());
  const std::u8string normal =
      std::filesystem::absolute(std::filesystem::path(text)).lexically_normal().generic_u8string();
  std::string plain(normal.begin(), normal.end());
  while (plain.size() > 1 && plain.back() == '/') plain.pop_back();
  // Without its final '/', a folder compares equal however it was written: "C:/EAW/" and "C:/EAW"
  // give the same key.
  return names.key(plain);
}

[[noreturn]] void cannot_list(const std::string& listing, const std::string& why) {
  throw FatalError("The listing cannot be written to " + listing,
                   why + "\nName a file outside the EAW, save and add-on folders. Nothing was changed.");
}

}  // namespace

void check_folder_writable(FolderFiles& folder, const std::optional<std::string>& host) {
  // cannot_write does not return, so host holds a value from here on.
  if (!host) cannot_write("it is not a folder");
  // A temporary name of no process: no other writer uses it, and restore
  // removes one that a killed run left.
  const std::string probe = temporary_name(0, 0);
  if (const Status probed = folder.store.probe(*host, probe); !probed.ok()) cannot_write(probed.reason());
}

ListingPlace listing_place(NameLookup& names, const std::string& listing, const Folders& folders) {
  const FoundOperand found = names.find(listing);
  // The refusing cases need no break because cannot_list does not return; only a plain name in an
  // existing folder goes on.
  switch (found.kind) {
    case FoundOperand::Kind::missing:
      cannot_list(listing, "Its folder is not there.");
    case FoundOperand::Kind::folder:
      cannot_list(listing, "It is a folder.");
    case FoundOperand::Kind::pattern:
      cannot_list(listing, "A file name holds no *.");
    case FoundOperand::Kind::name:
      break;
  }
  const std::string place = comparable(names, found.folder);
  const std::pair<const std::string*, const char*> untouched[] = {
      {&folders.simulator, "EAW"}, {&folders.save, "save"}, {&folders.addon, "add-on"}};
  // The first match decides the message: with the save folder at C:\EAW\SAVE, a listing in it is
  // reported as inside the EAW folder.
  for (const auto& [folder, which] : untouched) {
    const std::optional<std::string> host = host_folder(names, *folder);
    if (!host) continue;
    const std::string inside = comparable(names, *host);
    // The added "/" keeps the match to whole folder names, so C:/EAWX is not taken as inside
    // C:/EAW, while C:/EAW/MAPS is.
    if (place == inside || place.starts_with(inside + "/")) {
      cannot_list(listing,
                  std::string("It is inside the ") + which + " folder, which a dry run leaves untouched.");
    }
  }
  // The folder goes back as the lookup gave it, not in the folded form made for comparing.
  return {found.folder, found.name};
}

void check_simulator_program(NameLookup& names, const std::optional<std::string>& host,
                             const std::string& simulator) {
  if (!host) return;
  const std::array<std::string, 1> wanted{std::string(simulator_program)};
  // One name is asked for, so the first entry of the answer holds its matches; the search uses
  // host, and simulator serves only the message.
  if (!names.files_named(*host, wanted).front().empty()) return;
  throw FatalError("There is no " + wanted.front() + " (in any letter case) in the simulator folder",
                   "  " + simulator +
                       "\nListOR.fil must name the folder of EAW first. Nothing was changed.\n"
                       "The README beside the programs says what to do when EAW has no " +
                       wanted.front() + ".");
}

}  // namespace korvale
