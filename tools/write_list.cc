// The store's list for the scripts, written and read by the store's own code
// (common/records/manifest.h), so that no script writes the list's form, its
// digests or its checksum again:
//   write_list SIMULATOR_FOLDER LINE...
// writes SIMULATOR_FOLDER/Korvale originals/manifest.txt as the programs
// write it. Every LINE is "kept NAME" or "brought NAME", in the list's order;
// a kept name gets the digest of its kept file "Korvale originals/files/NAME"
// ("-" when that file is missing), and every name given whose file is in the
// simulator folder now (a plain file, not a link) gets a "wrote" note of that
// file: its size, modification time (nanoseconds) and digest, in the order of
// the lines. A LINE "wrote NAME" instead gives the notes and their order
// (the programs note in the order the lines wrote): with one, only the
// names of such lines get notes, each of the file in the folder now. The
// store folder must exist.
//   write_list --parse [--notes] FILE
// prints the names of a list, one a line, "kept NAME" or "brought NAME", in
// the list's order, and with --notes then a line "wrote NAME" for each of
// its notes; for a damaged list, what is wrong there, on standard error,
// with status 1.
// Wrong arguments: the usage on standard error, status 2. A failure (a file
// that cannot be read or written, a name that cannot stand in the list): the
// reason on standard error, status 1.

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/digest.h"
#include "records/manifest.h"

namespace {

using korvale::ManifestEntry;
using korvale::ManifestStamp;

constexpr int status_ok = 0;
constexpr int status_failed = 1;
constexpr int status_usage = 2;

/// A failure whose text names what failed and why.
struct Failure {
  std::string what;
};

int usage() {
  std::cerr << "usage: write_list SIMULATOR_FOLDER \"kept NAME\" | \"brought NAME\" | \"wrote NAME\"...\n"
               "       write_list --parse [--notes] FILE\n";
  return status_usage;
}

std::string reason_of(int error) { return std::strerror(error); }

/// The bytes of a file; std::nullopt when there is none under that path.
std::optional<std::string> bytes_of(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    throw Failure{"cannot look at " + path + ": " + reason_of(errno)};
  }
  if (!S_ISREG(info.st_mode)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Failure{"cannot read " + path + ": " + reason_of(errno)};
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw Failure{"cannot read " + path + ": " + reason_of(errno)};
  return bytes;
}

/// The note of the plain file under `path` (a link is not followed), as the
/// programs note what they wrote; std::nullopt when there is none.
std::optional<ManifestStamp> stamp_of(const std::string& path, const std::string& name) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    throw Failure{"cannot look at " + path + ": " + reason_of(errno)};
  }
  if (!S_ISREG(info.st_mode)) return std::nullopt;
  const std::optional<std::string> bytes = bytes_of(path);
  if (!bytes) return std::nullopt;
  const long long mtime =
      static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + static_cast<long long>(info.st_mtim.tv_nsec);
  return ManifestStamp{name, {static_cast<long long>(info.st_size), mtime}, korvale::digest_of(*bytes)};
}

/// The name of a LINE "WORD NAME", checked; std::nullopt when the line does
/// not begin with WORD and a blank.
std::optional<std::string> name_of(const std::string& line, std::string_view word) {
  if (!line.starts_with(word) || line.size() <= word.size() || line[word.size()] != ' ') return std::nullopt;
  std::string name = line.substr(word.size() + 1);
  if (const std::optional<std::string> fault = korvale::manifest_name_fault(name)) {
    throw Failure{"\"" + line + "\" " + *fault};
  }
  return name;
}

int write_list(const std::string& folder, const std::vector<std::string>& lines) {
  const std::string store = folder + "/Korvale originals";
  std::vector<ManifestEntry> entries;
  std::vector<std::string> noted;
  bool notes_given = false;
  for (const std::string& line : lines) {
    if (const std::optional<std::string> name = name_of(line, "wrote")) {
      notes_given = true;
      noted.push_back(*name);
      continue;
    }
    ManifestEntry entry;
    if (const std::optional<std::string> kept = name_of(line, "kept")) {
      entry.name = *kept;
    } else if (const std::optional<std::string> brought = name_of(line, "brought")) {
      entry.kind = ManifestEntry::Kind::brought;
      entry.name = *brought;
    } else {
      std::cerr << "write_list: \"" << line << "\" is neither \"kept NAME\", \"brought NAME\" nor \"wrote NAME\"\n";
      return usage();
    }
    for (const ManifestEntry& before : entries) {
      if (before.name == entry.name) throw Failure{"\"" + line + "\" names a file named before"};
    }
    if (entry.kind == ManifestEntry::Kind::kept) {
      if (const std::optional<std::string> kept = bytes_of(store + "/files/" + entry.name)) {
        entry.digest = korvale::digest_of(*kept);
      }
    }
    entries.push_back(std::move(entry));
  }
  std::vector<ManifestStamp> stamps;
  if (notes_given) {
    for (const std::string& name : noted) {
      std::optional<ManifestStamp> stamp = stamp_of(folder + "/" + name, name);
      if (!stamp) throw Failure{"\"wrote " + name + "\": there is no file " + folder + "/" + name};
      for (const ManifestStamp& before : stamps) {
        if (before == *stamp) throw Failure{"\"wrote " + name + "\" notes the file noted before"};
      }
      stamps.push_back(std::move(*stamp));
    }
  } else {
    for (const ManifestEntry& entry : entries) {
      if (std::optional<ManifestStamp> stamp = stamp_of(folder + "/" + entry.name, entry.name)) {
        stamps.push_back(std::move(*stamp));
      }
    }
  }
  const std::string text = korvale::manifest_text(entries, stamps);
  const std::string path = store + "/manifest.txt";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw Failure{"cannot write " + path + ": " + reason_of(errno)};
  out << text;
  out.close();
  if (!out) throw Failure{"cannot write " + path + ": " + reason_of(errno)};
  return status_ok;
}

int parse_list(const std::string& path, bool notes) {
  const std::optional<std::string> text = bytes_of(path);
  if (!text) throw Failure{"there is no file " + path};
  const korvale::ParsedManifest parsed = korvale::parse_manifest(*text);
  if (parsed.damaged_line != 0) {
    std::cerr << "write_list: " << path << ": " << parsed.damage << '\n';
    return status_failed;
  }
  for (const ManifestEntry& entry : parsed.entries) {
    std::cout << (entry.kind == ManifestEntry::Kind::kept ? "kept " : "brought ") << entry.name << '\n';
  }
  if (notes) {
    for (const ManifestStamp& stamp : parsed.stamps) std::cout << "wrote " << stamp.name << '\n';
  }
  std::cout.flush();
  if (!std::cout) throw Failure{"cannot write the names: " + reason_of(errno)};
  return status_ok;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  try {
    if (!arguments.empty() && arguments[0] == "--parse") {
      if (arguments.size() == 2 && !arguments[1].starts_with("-")) return parse_list(arguments[1], false);
      if (arguments.size() == 3 && arguments[1] == "--notes") return parse_list(arguments[2], true);
      return usage();
    }
    if (arguments.empty() || arguments[0].empty() || arguments[0].starts_with("-")) return usage();
    return write_list(arguments[0], std::vector<std::string>(arguments.begin() + 1, arguments.end()));
  } catch (const Failure& failure) {
    std::cerr << "write_list: " << failure.what << '\n';
    return status_failed;
  }
}
