/*
 * Remembers the digests of files from run to run, so that a file shown to be unchanged need not be
 * read again. The first of() or wrote() loads the records from a text file in the store; of()
 * reads a file's bytes only when no record fits its present identity, and wrote() records a digest
 * the caller already has. Changes stay in memory until save() writes them out. The cache file
 * counts only as a whole: if any part of it does not check out, the run starts without records and
 * merely reads more.
 */
#include "records/digest_cache.h"

#include <charconv>
#include <utility>
#include <vector>

#include "records/manifest.h"

namespace korvale {

namespace {

/// The most files the cache holds; past it, only those of the last run.
constexpr std::size_t most_files = 20000;
/// A larger file is none of the programs'.
constexpr std::size_t largest_text = std::size_t{8} << 20;

// load() skips these lines as it does any that start with "#", but the checksum covers them too.
constexpr std::string_view heading =
    "# Korvale originals: the digests of files the programs have read, with\n"
    "# what shows that a file is untouched since. Only spares reading files.\n";
// Cannot be mistaken for a record, since a record starts with a number.
constexpr std::string_view end_word = "end ";

// Takes a number and the one space that must follow it: "12 34 " gives 12 and leaves "34 ". On
// failure the text is left as it was.
template <typename Number>
bool take_number(std::string_view& text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data() + text.size() || *end != ' ') return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
  return true;
}

template <typename Number>
void add_number(std::string& text, Number value) {
  // Room enough for a 64-bit number, which takes at most 20 characters with its sign. to_chars
  // adds no terminating null, so the length comes from the end it returns.
  char digits[24];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, static_cast<std::size_t>(end - digits));
  text += ' ';
}

// The order of the fields must match load(). The path goes last because it may hold spaces.
void add_line(std::string& text, const std::string& path, const FileIdentity& identity, const Digest& digest) {
  add_number(text, identity.device);
  add_number(text, identity.file);
  add_number(text, identity.size);
  add_number(text, identity.mtime);
  add_number(text, identity.ctime);
  text += hex_of(digest);
  text += ' ';
  text += path;
  text += '\n';
}

}  // namespace

DigestCache::DigestCache(StoreFiles& files, std::string store) : files_(files), store_(std::move(store)) {}

void DigestCache::load() {
  if (loaded_) return;
  // Set before anything can fail, so a missing or damaged file is tried only once.
  loaded_ = true;
  if (files_.entry_kind(store_, digest_cache_name) != EntryKind::file) return;
  const TextFile file = files_.read_text(store_, digest_cache_name);
  if (!file.status.ok() || file.text.size() > largest_text) return;
  std::string_view text = file.text;
  // Records gather here and reach seen_ only once the end line has matched, so a file cut short
  // leaves nothing behind.
  std::map<std::string, Seen> read;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return;
    std::string_view line = text.substr(0, end);
    // What the checksum covers: every line before this one.
    const std::string_view before = std::string_view(file.text).substr(0, file.text.size() - text.size());
    text.remove_prefix(end + 1);
    if (line.starts_with(end_word)) {
      // The line must be exactly what save() would write: after two records, "end 2 " and the
      // checksum. A path listed twice makes the map smaller than the count and so fails as well.
      if (std::string(line) + "\n" != std::string(end_word) + std::to_string(read.size()) + " " +
                                          text_checksum(before) + "\n") {
        return;
      }
      seen_ = std::move(read);
      return;
    }
    if (line.empty() || line.starts_with('#')) continue;
    Seen seen;
    std::optional<Digest> digest;
    // 66 is 64 hex digits, a space and at least one character of path. The length is tested before
    // the digits and the space are looked at, so neither reaches past the line.
    if (!take_number(line, seen.identity.device) || !take_number(line, seen.identity.file) ||
        !take_number(line, seen.identity.size) || !take_number(line, seen.identity.mtime) ||
        !take_number(line, seen.identity.ctime) || line.size() < 66 ||
        !(digest = digest_from_hex(line.substr(0, 64))) || line[64] != ' ') {
      return;
    }
    seen.digest = *digest;
    // The lines were written in order: each goes at the end.
    read.insert_or_assign(read.end(), std::string(line.substr(65)), seen);
  }
}

std::optional<Digest> DigestCache::of(const std::string& folder, std::string_view name, Links links) {
  load();
  // Taken before the bytes are read: a change during the reading that alters the identity then
  // shows up as a mismatch next time.
  const std::optional<FileIdentity> identity = files_.identity(folder, name, links);
  if (!identity) return std::nullopt;
  const std::string path = files_.joined(folder, name);
  const auto known = seen_.find(path);
  // The number of names is no part of what the bytes are.
  const auto same = [&](const FileIdentity& seen) {
    FileIdentity now = *identity;
    // The link count is not written to the cache file either, so a loaded record has none to
    // compare.
    now.links = seen.links;
    return now == seen;
  };
  if (identity->proves_unchanged && known != seen_.end() && same(known->second.identity)) {
    // Marks the record for save(), but does not set changed_: a run of nothing but hits rewrites
    // no file.
    known->second.used = true;
    return known->second.digest;
  }
  const std::optional<Digest> digest = files_.digest(folder, name, links);
  if (!digest) return std::nullopt;
  if (identity->proves_unchanged) {
    seen_[path] = {*identity, *digest, true};
    changed_ = true;
  } else if (known != seen_.end()) {
    // An identity that proves nothing can never vouch for the old record again, so it goes.
    seen_.erase(known);
    changed_ = true;
  }
  return digest;
}

// Takes the digest as given and reads no bytes. Call it once the file is in its final state, as
// the identity recorded is the one found now.
void DigestCache::wrote(const std::string& folder, std::string_view name, const Digest& digest) {
  load();
  const std::optional<FileIdentity> identity = files_.identity(folder, name);
  if (!identity || !identity->proves_unchanged) return;
  seen_[files_.joined(folder, name)] = {*identity, digest, true};
  changed_ = true;
}

void DigestCache::save() {
  if (!changed_) return;
  // Cleared before writing, so a failed save is not tried again until another record changes.
  changed_ = false;
  std::vector<std::pair<const std::string*, const Seen*>> kept;
  for (const auto& [path, seen] : seen_) {
    // With 20001 records of which 300 were used, only those 300 are written; with 20000 or fewer,
    // all are.
    if (seen_.size() <= most_files || seen.used) kept.emplace_back(&path, &seen);
  }
  std::string text(heading);
  text.reserve(heading.size() + kept.size() * 160);
  for (const auto& [path, seen] : kept) {
    // A newline in a path would split its record in two. The count below leaves out the same
    // paths, or load() would refuse the file.
    if (path->find('\n') == std::string::npos) add_line(text, *path, seen->identity, seen->digest);
  }
  std::size_t count = 0;
  for (const auto& [path, seen] : kept) count += path->find('\n') == std::string::npos ? 1 : 0;
  // The checksum is worked out before the end line is appended, so it covers just the lines ahead
  // of it, as load() expects.
  text += std::string(end_word) + std::to_string(count) + " " + text_checksum(text) + "\n";
  // Written under another name first, so the old cache stays whole until the new one is complete.
  // A failure is let go, since losing the cache only costs reading.
  if (!files_.write_text(store_, new_digest_cache_name, text).ok() ||
      !files_.replace(store_, new_digest_cache_name, digest_cache_name).renamed) {
    files_.erase(store_, new_digest_cache_name).ignore_failure();
  }
}

}  // namespace korvale
