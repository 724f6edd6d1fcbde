// The built-in COPY and ERASE, the keep and restore find names on POSIX
// through the names the run keeps for its folders (name_cache_posix.h), as
// the byte read does, so all of them see the same files.

#include <memory>

#include "base/dos_names.h"
#include "base/text.h"
#include "names/name_cache_posix.h"
#include "names/name_lookup_posix.h"

namespace korvale {

namespace {

class PosixNameLookup : public NameLookup {
 public:
  explicit PosixNameLookup(FolderNameCache& names) : names_(names) {}

  FoundOperand find(std::string_view operand) override {
    const std::string_view last = operand.substr(last_component_start(operand));
    // Only "*" makes a pattern here: a last component with "?" is looked up as a plain name.
    if (last.find('*') != std::string_view::npos) {
      std::optional<std::string> folder = names_.find_folder(operand);
      if (!folder) return {};
      // Operands are Windows-1252 text and results UTF-8, so the pattern is converted; it need not
      // match any file.
      return {FoundOperand::Kind::pattern, std::move(*folder), utf8_from_cp1252(last)};
    }
    const HostName host = names_.find(operand);
    if (!host.folder_found) return {};
    if (host.name.empty()) return {FoundOperand::Kind::folder, host.path};
    const std::string folder = usable(host.folder);
    // A name that turns out to be a folder counts as the folder itself: "EAW\sub.DAT" with a
    // folder Sub.dat there gives the path ending in "EAW/Sub.dat" and no name.
    if (host.exists && names_.is_folder(folder, host.name)) return {FoundOperand::Kind::folder, host.path};
    // An entry that is_file() turns down keeps the name the cache gave, but with `exists` false.
    return {FoundOperand::Kind::name, folder, host.name, host.exists && names_.is_file(folder, host.name)};
  }

  std::vector<std::string> matching(const std::string& folder, std::string_view pattern) override {
    return names_.matching_files(folder, pattern);
  }

  std::vector<std::vector<std::string>> files_named(const std::string& folder,
                                                    std::span<const std::string> names) override {
    std::vector<std::vector<std::string>> found;
    found.reserve(names.size());
    for (const std::string& name : names) {
      // The list is added before the search, so a name without files keeps an empty one and the
      // result lines up with `names` by index.
      std::vector<std::string>& files = found.emplace_back();
      for (std::string& twin : names_.twins(folder, name)) {
        if (names_.is_file(folder, twin)) files.push_back(std::move(twin));
      }
    }
    return found;
  }

  std::string landing_name(const std::string& folder, const std::string& name) override {
    std::vector<std::string> twins = names_.twins(folder, name);
    // No is_file() test here, unlike in files_named(): a folder of that name decides the spelling
    // too. Among several twins, the order twins() gives picks the winner.
    return twins.empty() ? name : std::move(twins.front());
  }

  std::string key(std::string_view name) const override { return folded(name); }

 private:
  // Held by reference, so the cache must outlive the lookup.
  FolderNameCache& names_;
};

}  // namespace

std::unique_ptr<NameLookup> make_posix_name_lookup(FolderNameCache& names) {
  return std::make_unique<PosixNameLookup>(names);
}

}  // namespace korvale
