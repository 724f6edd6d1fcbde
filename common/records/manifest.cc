#include "records/manifest.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_set>

namespace korvale {

namespace {

constexpr std::string_view kept_word = "kept ";
constexpr std::string_view brought_word = "brought ";
constexpr std::string_view end_word = "end ";
constexpr std::string_view wrote_word = "wrote ";
constexpr std::string_view byte_order_mark = "\xef\xbb\xbf";
constexpr std::size_t longest_name = 255;

constexpr std::string_view heading =
    "# Korvale originals: the simulator's own files as they were before the\n"
    "# add-on's set-ups first replaced or erased them. \"kept DIGEST NAME\": the\n"
    "# file is kept in the folder \"files\" beside this list. \"brought NAME\":\n"
    "# the simulator folder did not hold it, the add-on brought it. \"wrote\n"
    "# SIZE TIME DIGEST NAME\": a version of a file the add-on wrote. A DIGEST\n"
    "# is the SHA-256 of the bytes. The last line counts the names and checks\n"
    "# the lines before it. Run restore from the add-on folder to put them back.\n";

/// The heading of the lists that version 1.1 wrote, whose lines held no
/// digests.
constexpr std::string_view heading_without_digests =
    "# Korvale originals: the simulator's own files as they were before the\n"
    "# add-on's set-ups first replaced or erased them. \"kept NAME\": the file\n"
    "# is kept in the folder \"files\" beside this list. \"brought NAME\": the\n"
    "# simulator folder did not hold it, the add-on brought it. The last line\n"
    "# counts the names and checks the lines before it. Run restore from the\n"
    "# add-on folder to put them back.\n";

/// The heading of the lists that version 1.0 wrote, before lists ended with
/// a count and a checksum. Such a list is read as it was written: a cut in
/// the middle of a line is damage, a cut at a line's end cannot be seen. The
/// next keep writes it anew, with its last line.
constexpr std::string_view heading_without_end =
    "# Korvale originals: the simulator's own files as they were before the\n"
    "# add-on's set-ups first replaced or erased them. \"kept NAME\": the file\n"
    "# is kept in the folder \"files\" beside this list. \"brought NAME\": the\n"
    "# simulator folder did not hold it, the add-on brought it. Run restore\n"
    "# from the add-on folder to put them back.\n";

/// FNV-1a, 32 bits: enough to see a cut or changed list, not a secret.
/// Taken a piece at a time, as the lines are read.
class Checksum {
 public:
  void add(std::string_view text) {
    for (const char c : text) {
      hash_ ^= static_cast<unsigned char>(c);
      hash_ *= 16777619u;
    }
  }
  std::string text() const {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(hash_));
    return hex;
  }

 private:
  std::uint32_t hash_ = 2166136261u;
};

std::string end_line_of(std::size_t count, const Checksum& before) {
  return std::string(end_word) + std::to_string(count) + " " + before.text() + "\n";
}

std::string end_line(std::size_t count, std::string_view before) {
  Checksum checksum;
  checksum.add(before);
  return end_line_of(count, checksum);
}

constexpr std::string_view unknown_digest = "-";

std::string digest_text(const std::optional<Digest>& digest) {
  return digest ? hex_of(*digest) : std::string(unknown_digest);
}

/// A digest or "-" at the start of `text`, with the blank after it taken;
/// false when there is neither.
bool take_digest(std::string_view& text, std::optional<Digest>& digest) {
  const std::size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return false;
  const std::string_view word = text.substr(0, blank);
  if (word == unknown_digest) {
    digest.reset();
  } else if (const std::optional<Digest> read = digest_from_hex(word)) {
    digest = read;
  } else {
    return false;
  }
  text.remove_prefix(blank + 1);
  return true;
}

std::string at_line(int number, std::string_view what) {
  return "line " + std::to_string(number) + " " + std::string(what);
}

/// A decimal number at the start of `text`, with the blank after it taken.
std::optional<long long> number_of(std::string_view& text) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data() + text.size() || *end != ' ') return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
  return value;
}

std::optional<ManifestStamp> parsed_stamp(std::string_view text, bool with_digest) {
  const std::optional<long long> size = number_of(text);
  if (!size || *size < 0) return std::nullopt;
  const std::optional<long long> mtime = number_of(text);
  if (!mtime) return std::nullopt;
  std::optional<Digest> digest;
  if (with_digest && !take_digest(text, digest)) return std::nullopt;
  return ManifestStamp{std::string(text), {*size, *mtime}, digest};
}

}  // namespace

std::optional<std::string> manifest_name_fault(std::string_view name) {
  if (name.empty()) return "names no file";
  if (name == "." || name == "..") return "names a folder, not a file";
  for (const char c : name) {
    if (c == '/' || c == '\\') return "holds a name with a folder separator";
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "holds a name with a control character";
  }
  if (name.size() > longest_name) return "holds a name longer than 255 bytes";
  return std::nullopt;
}

std::string text_checksum(std::string_view text) {
  Checksum checksum;
  checksum.add(text);
  return checksum.text();
}

std::string manifest_text(std::span<const ManifestEntry> entries, std::span<const ManifestStamp> stamps) {
  std::string text(heading);
  for (const ManifestEntry& entry : entries) {
    if (entry.kind == ManifestEntry::Kind::kept) {
      text += std::string(kept_word) + digest_text(entry.digest) + " ";
    } else {
      text += brought_word;
    }
    text += entry.name;
    text += '\n';
  }
  for (const ManifestStamp& stamp : stamps) {
    text += std::string(wrote_word) + std::to_string(stamp.stamp.size) + " " +
            std::to_string(stamp.stamp.mtime) + " " + digest_text(stamp.digest) + " " + stamp.name + "\n";
  }
  return text + end_line(entries.size() + stamps.size(), text);
}

namespace {

/// What one line of names or notes holds, into `parsed`; the damage it
/// shows ("is cut short" ...), or empty when it is whole. `seen_names` and
/// `seen_notes` hold what the lines before named, so that a line written
/// twice shows.
std::string take_line(std::string_view line, bool with_digests, ParsedManifest& parsed,
                      std::unordered_set<std::string_view>& seen_names,
                      std::unordered_set<std::string_view>& seen_notes) {
  if (line.starts_with(wrote_word)) {
    const std::optional<ManifestStamp> stamp = parsed_stamp(line.substr(wrote_word.size()), with_digests);
    if (!stamp) {
      return with_digests ? "is not a size, a time, a digest and a name" : "is not a size, a time and a name";
    }
    if (const std::optional<std::string> fault = manifest_name_fault(stamp->name)) return *fault;
    if (!seen_notes.insert(line).second) return "is a line written before";
    parsed.stamps.push_back(*stamp);
    return {};
  }
  ManifestEntry entry;
  std::string_view name;
  if (line.starts_with(kept_word)) {
    name = line.substr(kept_word.size());
    if (with_digests && !take_digest(name, entry.digest)) return "is not a digest and a name";
  } else if (line.starts_with(brought_word)) {
    entry.kind = ManifestEntry::Kind::brought;
    name = line.substr(brought_word.size());
  } else {
    return "is neither a kept nor a brought name";
  }
  if (const std::optional<std::string> fault = manifest_name_fault(name)) return *fault;
  if (!seen_names.insert(name).second) return "names a file named before";
  entry.name = std::string(name);
  parsed.entries.push_back(std::move(entry));
  return {};
}

}  // namespace

ParsedManifest parse_manifest(std::string_view text) {
  ParsedManifest parsed;
  const auto damaged = [&](int number, std::string_view what) {
    parsed.damaged_line = number;
    parsed.damage = at_line(number, what);
    return parsed;
  };
  if (text.starts_with(byte_order_mark)) text.remove_prefix(byte_order_mark.size());
  const bool without_end = text.starts_with(heading_without_end);
  const bool with_digests = !without_end && !text.starts_with(heading_without_digests);
  parsed.version = without_end    ? ParsedManifest::Version::one_zero
                   : with_digests ? ParsedManifest::Version::current
                                  : ParsedManifest::Version::one_one;
  // What the checksum covers: the lines before the last, with LF line ends.
  // The names and notes seen are views of `text`.
  Checksum before;
  std::unordered_set<std::string_view> names;
  std::unordered_set<std::string_view> notes;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    const bool has_end = end != std::string_view::npos;
    text.remove_prefix(has_end ? end + 1 : text.size());
    ++number;
    // An editor on Windows may have saved the list with CR LF line ends.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with(end_word)) {
      if (!has_end) return damaged(number, "is cut short");
      if (std::string(line) + "\n" != end_line_of(parsed.entries.size() + parsed.stamps.size(), before)) {
        return damaged(number, "does not match the lines before it");
      }
      if (!text.empty()) return damaged(number + 1, "comes after the last line");
      return parsed;
    }
    before.add(line);
    before.add("\n");
    if (!has_end) return damaged(number, "is cut short");
    if (line.empty() || line.starts_with('#')) continue;
    if (const std::string damage = take_line(line, with_digests, parsed, names, notes); !damage.empty())
      return damaged(number, damage);
  }
  if (without_end) return parsed;
  return damaged(number + 1, "is missing: the list is cut short");
}

}  // namespace korvale
