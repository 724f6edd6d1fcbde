/*
 * Keeps folders as a set of paths, and files as a map from path to an entry with two states: what
 * stands now and what a power cut would leave. Lookups read the first state. The store's writes
 * and copies change it alone until flush() carries it over to the second, while erasures,
 * replace() and the line work change both. A store operation that changes something logs itself,
 * answers a failure ordered by fail(), checks its paths and passes step(), where a kill may be
 * due, before it makes the change.
 */
#include "doubles/memory_folders.h"

#include <algorithm>

#include "base/dos_names.h"
#include "base/fatal_error.h"
#include "base/temporary_name.h"

namespace korvale::testing {

namespace {

// Without a "/" rfind() gives npos, and npos + 1 wraps to 0, so the whole path is the name.
std::string last_of(const std::string& path) { return path.substr(path.rfind('/') + 1); }

/// The folder a path names, "" for one without a "/".
std::string parent_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// What a killed write leaves: 5 bytes "abcde" give 5 / 2 = 2, so "ab", with time 0 and mode 0600
// whatever the file had.
MemoryFile half_of(const MemoryFile& file) { return {file.bytes.substr(0, file.bytes.size() / 2), 0, 0600}; }

}  // namespace

void MemoryFolders::add_folder(const std::string& path) { folders_.insert(path); }

// The link's target is held under the link's own path, as a plain folder or file, so lookups see
// through it. Only links_ tells that it is a link.
void MemoryFolders::add_link(const std::string& path, bool to_folder, std::string bytes) {
  links_.insert(path);
  if (to_folder) {
    add_folder(path);
  } else {
    add_file(path, std::move(bytes));
  }
}

// Only the last name is folded; the folder must be spelled as it stands. With "sim/A.dat" there,
// "sim/a.DAT" gives "sim/A.dat". Erased files do not count, since files_in() leaves them out, so a
// name written anew after an erase takes its new spelling.
std::string MemoryFolders::standing(const std::string& path) const {
  if (!folding_) return path;
  const std::size_t slash = path.rfind('/');
  const std::string folder = path.substr(0, slash);
  const std::string name = path.substr(slash + 1);
  for (const auto& [entry, file] : files_in(folder)) {
    if (key(entry) == key(name)) return folder + "/" + entry;
  }
  return path;
}

std::optional<FileStamp> MemoryFolders::stamp(const std::string& folder, std::string_view name) {
  // Links and folders get no stamp, and a file found here makes the dereference below valid.
  if (entry_kind(folder, name) != EntryKind::file) return std::nullopt;
  const MemoryFile found = *file(joined(folder, name));
  return FileStamp{static_cast<long long>(found.bytes.size()), found.mtime};
}

EntryKind MemoryFolders::entry_kind(const std::string& folder, std::string_view name) {
  const std::string path = joined(folder, name);
  // Links come first, because their path is also among the folders or files and would otherwise
  // pass for one of those.
  if (links_.count(path) != 0) return EntryKind::other;
  if (has_folder(path)) return EntryKind::folder;
  return file(path) ? EntryKind::file : EntryKind::missing;
}

void MemoryFolders::add_file(const std::string& path, std::string bytes, long long mtime, int mode) {
  const MemoryFile file{std::move(bytes), mtime, mode};
  // Both states are set, so the file outlives a power cut without a flush. The assignment also
  // clears the numbers, which renew() then gives afresh.
  entries_[standing(path)] = {file, file};
  renew(standing(path));
}

void MemoryFolders::take_away_folder(const std::string& path) {
  const std::optional<std::string> folder = folder_named(path);
  if (!folder) return;
  // With the "/" at the end, taking away "sim/S" leaves "sim/S2" alone.
  const std::string inside = *folder + "/";
  std::erase_if(folders_,
                [&](const std::string& entry) { return entry == *folder || entry.starts_with(inside); });
  // The whole entry goes, its flushed state too, so power_cut() does not bring the file back.
  std::erase_if(entries_, [&](const auto& entry) { return entry.first.starts_with(inside); });
}

// Empty for a path never written and for one whose entry remains after an erase.
std::optional<MemoryFile> MemoryFolders::file(const std::string& path) const {
  const auto entry = entries_.find(standing(path));
  if (entry == entries_.end()) return std::nullopt;
  return entry->second.now;
}

std::map<std::string, MemoryFile> MemoryFolders::files_in(const std::string& folder) const {
  std::map<std::string, MemoryFile> files;
  const std::string prefix = folder + "/";
  // The map is sorted, so all paths with the prefix lie together, from lower_bound() to the first
  // path without it.
  for (auto it = entries_.lower_bound(prefix); it != entries_.end() && it->first.starts_with(prefix); ++it) {
    const std::string name = it->first.substr(prefix.size());
    // A further "/" means a file of a deeper folder; an entry without a current state is an erased
    // file.
    if (name.find('/') == std::string::npos && it->second.now) files.emplace(name, *it->second.now);
  }
  return files;
}

void MemoryFolders::write_line_file(const std::string& path, MemoryFile file) {
  entries_[standing(path)] = {file, file};
  renew(standing(path));
}

// The entry stays in the map with both states empty, which readers take as no file.
void MemoryFolders::erase_line_file(const std::string& path) { entries_[standing(path)] = {}; }

void MemoryFolders::fail(const std::string& operation, const std::string& name, const std::string& reason) {
  // One reason is kept for an operation and name; a later call replaces it. The failure stays
  // until stop_failing().
  failures_[{operation, name}] = reason;
}

// The flushed state becomes both states of the copy, so a second cut changes nothing more. Folders
// have no flushed state and are taken as they stand. Ordered failures and a pending kill do not
// carry over.
MemoryFolders MemoryFolders::power_cut() const {
  MemoryFolders after;
  after.folders_ = folders_;
  for (const auto& [path, entry] : entries_)
    after.entries_[path] = {entry.durable, entry.durable, entry.file, entry.changed};
  return after;
}

// After crash_after(2) two steps run, taking steps_left_ from 2 to 0, and the third dies. Callers
// must pass here before they change anything, so that a kill leaves only what `half_done` did.
void MemoryFolders::step(const std::function<void()>& half_done) {
  ++steps_taken_;
  if (steps_left_ == 0) {
    if (half_done) half_done();
    // Back to -1, which means no kill is due, so that work after the kill, such as a recovery, can
    // run on the same folders.
    steps_left_ = -1;
    throw Killed{};
  }
  if (steps_left_ > 0) --steps_left_;
}

Status MemoryFolders::failure_for(const std::string& operation, const std::string& path) const {
  // Only the last name is matched: a failure ordered for "S" meets a flush of "sim/S" as well as
  // of "other/S".
  const auto failure = failures_.find({operation, last_of(path)});
  if (failure == failures_.end()) return Status::done();
  return Status::failed(failure->second);
}

// The exact spelling wins; otherwise the first match in sorted order. Letter case is ignored over
// the whole path, whether or not fold_case() was called.
std::optional<std::string> MemoryFolders::folder_named(const std::string& path) const {
  if (has_folder(path)) return path;
  for (const std::string& folder : folders_) {
    if (key(folder) == key(path)) return folder;
  }
  return std::nullopt;
}

FoundOperand MemoryFolders::find(std::string_view operand) {
  std::string path(operand);
  std::replace(path.begin(), path.end(), '\\', '/');
  const std::size_t slash = path.rfind('/');
  // A name without a folder is looked for in ".", which must have been added like any other
  // folder.
  const std::string folder_part = slash == std::string::npos ? "." : path.substr(0, slash);
  const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  // Folders and names are found in any letter case, as they were made.
  if (const std::optional<std::string> named = folder_named(last.empty() ? folder_part : path)) {
    return {FoundOperand::Kind::folder, *named};
  }
  if (last.empty()) return {};
  const std::optional<std::string> folder = folder_named(folder_part);
  if (!folder) return {};
  // A pattern is passed on unexpanded, even when it matches nothing; matching() gives its names.
  if (last.find('*') != std::string::npos) return {FoundOperand::Kind::pattern, *folder, last};
  const std::map<std::string, MemoryFile> files = files_in(*folder);
  // The exact spelling comes before one that differs in letter case, since both can exist when
  // names are not folded.
  if (files.count(last) != 0) return {FoundOperand::Kind::name, *folder, last, true};
  for (const auto& [name, file] : files) {
    if (key(name) == key(last)) return {FoundOperand::Kind::name, *folder, name, true};
  }
  // The folder exists but the file does not: the name is kept as typed, with false, so that a
  // caller can still use it for a file to be made.
  return {FoundOperand::Kind::name, *folder, last, false};
}

std::vector<std::string> MemoryFolders::matching(const std::string& folder, std::string_view pattern) {
  std::vector<std::string> names;
  for (const auto& [name, file] : files_in(folder)) {
    if (matches_dos_pattern(name, pattern)) names.push_back(name);
  }
  return names;
}

std::vector<std::vector<std::string>> MemoryFolders::files_named(const std::string& folder,
                                                                 std::span<const std::string> names) {
  const std::map<std::string, MemoryFile> files = files_in(folder);
  std::vector<std::vector<std::string>> found;
  for (const std::string& wanted : names) {
    // One list for each wanted name, in the order asked, empty when nothing matches, so that
    // results line up with `names` by index.
    found.emplace_back();
    for (const auto& [name, file] : files) {
      if (key(name) == key(wanted)) found.back().push_back(name);
    }
  }
  return found;
}

// The spelling under which a file written to the folder lands. Files and direct subfolders both
// count as twins. With "A.dat" and "a.DAT" there, "a.dat" lands on "A.dat", the smallest, as
// capitals sort first; "a.DAT" is there exactly and keeps its name.
std::string MemoryFolders::landing_name(const std::string& folder, const std::string& name) {
  std::vector<std::string> twins;
  for (const auto& [entry, file] : files_in(folder)) {
    if (key(entry) == key(name)) twins.push_back(entry);
  }
  const std::string prefix = folder + "/";
  for (const std::string& path : folders_) {
    if (!path.starts_with(prefix)) continue;
    const std::string entry = path.substr(prefix.size());
    if (entry.find('/') == std::string::npos && key(entry) == key(name)) twins.push_back(entry);
  }
  if (twins.empty() || std::find(twins.begin(), twins.end(), name) != twins.end()) return name;
  return *std::min_element(twins.begin(), twins.end());
}

std::string MemoryFolders::key(std::string_view name) const { return folded(name); }

Status MemoryFolders::replace_whole(const std::string& from_folder, const std::string& from_name,
                                    const std::string& to_folder, const std::string& to_name) {
  const std::string to = joined(to_folder, to_name);
  if (Status status = failure_for("replace_whole", to); !status.ok()) return status;
  const std::optional<MemoryFile> source = file(joined(from_folder, from_name));
  if (!source || !has_folder(to_folder)) return Status::failed("No such file or directory");
  if (has_folder(to)) return Status::failed("Is a directory");
  MemoryFile written = *source;
  // The replaced file's mode outlives its bytes: a source of mode 0644 over a file of mode 0600
  // gives 0600. The time comes from the source, which itself stays in place.
  if (const std::optional<MemoryFile> replaced = file(to)) written.mode = replaced->mode;
  write_line_file(to, written);
  return Status::done();
}

Status MemoryFolders::erase_file(const std::string& folder, const std::string& name) {
  const std::string path = joined(folder, name);
  if (Status status = failure_for("erase_file", path); !status.ok()) return status;
  // Erasing a file that is not there also succeeds.
  erase_line_file(path);
  return Status::done();
}

std::string MemoryFolders::joined(const std::string& folder, std::string_view name) const {
  return folder + "/" + std::string(name);
}

Status MemoryFolders::make_folder(const std::string& folder) {
  // Logged before any check, so the log holds failed attempts too.
  log.push_back("make_folder " + folder);
  if (Status status = failure_for("make_folder", folder); !status.ok()) return status;
  if (file(folder)) return Status::failed("Not a directory");
  const std::string parent = parent_of(folder);
  // A path without a "/" needs no parent; otherwise the parent must exist, as only one level is
  // made.
  if (!parent.empty() && !has_folder(parent)) return Status::failed("No such file or directory");
  step();
  folders_.insert(folder);
  return Status::done();
}

TextFile MemoryFolders::read_text(const std::string& folder, std::string_view name) {
  const std::string path = joined(folder, name);
  TextFile text;
  if (Status status = failure_for("read_text", path); !status.ok()) {
    // An ordered failure stands for a file that is there but cannot be read, so it is reported as
    // existing, even if none was added.
    text.exists = true;
    text.status = status;
    return text;
  }
  if (const std::optional<MemoryFile> found = file(path)) {
    text.exists = true;
    text.text = found->bytes;
  } else if (has_folder(path)) {
    text.status = Status::failed("Is a directory");
  }
  return text;
}

Status MemoryFolders::write(const std::string& operation, const std::string& written, MemoryFile file) {
  const std::string path = standing(written);
  if (Status status = failure_for(operation, path); !status.ok()) return status;
  if (!has_folder(parent_of(path))) return Status::failed("No such file or directory");
  if (has_folder(path)) return Status::failed("Is a directory");
  // A kill leaves half the new bytes in place of the old ones, but the flushed state is untouched,
  // so a power cut still gives the old file. `file` may be moved from only after this step, which
  // reads it.
  step([&] { entries_[path].now = half_of(file); });
  entries_[path].now = std::move(file);
  renew(path);
  return Status::done();
}

Status MemoryFolders::write_text(const std::string& folder, std::string_view name, std::string_view text) {
  const std::string path = joined(folder, name);
  log.push_back("write_text " + path);
  return write("write_text", path, {std::string(text), 0, 0644});
}

// Does not pass step(), so it neither counts nor dies. The name must be one that no file needs:
// whatever stood there is gone afterwards, or is left empty when the erase fails.
Status MemoryFolders::probe(const std::string& folder, std::string_view name) {
  const std::string path = standing(joined(folder, name));
  log.push_back("probe " + path);
  if (Status status = failure_for("write_text", path); !status.ok()) return status;
  if (!has_folder(parent_of(path))) return Status::failed("No such file or directory");
  if (has_folder(path)) return Status::failed("Is a directory");
  // A file that cannot be erased stays, as on POSIX.
  if (Status status = failure_for("erase", path); !status.ok()) {
    entries_[path].now = MemoryFile{};
    return status;
  }
  entries_[path] = {};
  return Status::done();
}

Status MemoryFolders::copy_into(const std::string& from_folder, std::string_view name,
                                 const std::string& to_folder) {
  const std::string from = joined(from_folder, name);
  log.push_back("copy_into " + from + " -> " + to_folder);
  const std::optional<MemoryFile> source = file(from);
  if (!source) return Status::failed("No such file or directory");
  const std::string to = joined(to_folder, name);
  if (Status status = failure_for("copy_into", to); !status.ok()) return status;
  if (!has_folder(to_folder)) return Status::failed("No such file or directory");
  if (has_folder(to)) return Status::failed("Is a directory");
  // Killed half-way, the copy leaves half a file under a temporary name.
  const std::string temporary = joined(to_folder, temporary_name(1, ++temporary_count_));
  // The target changes only after this step, so a kill leaves any older file there whole.
  step([&] { entries_[temporary].now = half_of(*source); });
  // Bytes, time and mode all come along, but the flushed state waits for flush().
  entries_[standing(to)].now = *source;
  renew(standing(to));
  return Status::done();
}

// Unlike move(), this replaces a file that stands at the target.
Status MemoryFolders::put_back(const std::string& from_folder, std::string_view name,
                               const std::string& to_folder) {
  const std::string from = standing(joined(from_folder, name));
  const std::string to = standing(joined(to_folder, name));
  log.push_back("put_back " + from + " -> " + to_folder);
  if (Status status = failure_for("put_back", to); !status.ok()) return status;
  if (entry_kind(from_folder, name) != EntryKind::file) return Status::failed("No such file or directory");
  if (!has_folder(to_folder)) return Status::failed("No such file or directory");
  if (has_folder(to)) return Status::failed("Is a directory");
  step();
  // A rename: the file leaves the store at once, and lasts in its new place
  // only once flushed (its old name then goes too).
  Entry& moved = entries_[from];
  // A map does not move its elements on insertion, so `moved` stays valid even if this adds an
  // entry.
  Entry& placed = entries_[to];
  placed.now = moved.now;
  placed.file = moved.file;
  // A rename keeps the file number but counts as a change, so identity() shows the same file with
  // a later change time.
  placed.changed = ++next_file_;
  moved.now.reset();
  return Status::done();
}

// A failure is matched against the new name, not the old one. A folder moves in one step and lasts
// at once, since its entries carry both states along; a file lasts in its new place only once
// flushed, as with put_back().
Status MemoryFolders::move(const std::string& from_folder, std::string_view from_name,
                           const std::string& to_folder, std::string_view to_name) {
  const std::string from = standing(joined(from_folder, from_name));
  const std::string to = joined(to_folder, to_name);
  log.push_back("move " + from + " -> " + to);
  if (Status status = failure_for("move", to); !status.ok()) return status;
  if (has_folder(from) && has_folder(to_folder) && !file(to) && !has_folder(to)) {
    // A folder goes with all it holds.
    step();
    // From "sim/S" to "sim/T", the path "sim/S/A.dat" keeps its tail "/A.dat" and becomes
    // "sim/T/A.dat".
    const auto moved = [&](const std::string& path) { return to + path.substr(from.size()); };
    // Keys of a set or map cannot be changed in place, so both are built anew.
    std::set<std::string> folders;
    for (const std::string& folder : folders_)
      folders.insert(folder == from || folder.starts_with(from + "/") ? moved(folder) : folder);
    folders_ = std::move(folders);
    std::map<std::string, Entry> entries;
    for (auto& [path, entry] : entries_) entries[path.starts_with(from + "/") ? moved(path) : path] = entry;
    entries_ = std::move(entries);
    return Status::done();
  }
  if (entry_kind(from_folder, from_name) != EntryKind::file || !has_folder(to_folder))
    return Status::failed("No such file or directory");
  if (file(to) || has_folder(to)) return Status::failed("File exists");
  step();
  Entry& moved = entries_[from];
  Entry& placed = entries_[standing(to)];
  placed.now = moved.now;
  placed.file = moved.file;
  placed.changed = ++next_file_;
  moved.now.reset();
  return Status::done();
}

// An ordered failure throws instead of giving an empty answer, which stands for no such file. Only
// successful reads are counted.
std::optional<Digest> MemoryFolders::digest(const std::string& folder, std::string_view name, Links links) {
  const std::string path = standing(joined(folder, name));
  if (Status status = failure_for("digest", path); !status.ok())
    throw FatalError("The file " + path + " could not be read", status.reason());
  // A link to a file is read through only when asked.
  const bool linked_file = links == Links::followed && links_.count(path) != 0 && file(path);
  if (!linked_file && entry_kind(folder, name) != EntryKind::file) return std::nullopt;
  ++digests_[path];
  return digest_of(file(path)->bytes);
}

std::optional<FileIdentity> MemoryFolders::identity(const std::string& folder, std::string_view name,
                                                    Links links) {
  const std::string path = standing(joined(folder, name));
  const bool linked_file = links == Links::followed && links_.count(path) != 0 && file(path);
  if (!linked_file && entry_kind(folder, name) != EntryKind::file) return std::nullopt;
  // The checks above found a current file, so at() finds its entry and `now` holds a value.
  const Entry& entry = entries_.at(path);
  const MemoryFile& found = *entry.now;
  return FileIdentity{1, entry.file, static_cast<long long>(found.bytes.size()), found.mtime, entry.changed, 1,
                      true};
}

// Asks by the exact path under which digest() counted: folded, that is the spelling that stands.
int MemoryFolders::digests_of(const std::string& path) const {
  const auto found = digests_.find(path);
  return found == digests_.end() ? 0 : found->second;
}

// Both numbers come from one counter: the first file gets number 2 and change time 3, and a rename
// after it gets change time 4.
void MemoryFolders::renew(const std::string& path) {
  Entry& entry = entries_[path];
  entry.file = ++next_file_;
  entry.changed = ++next_file_;
}

Status MemoryFolders::flush(const std::string& folder) {
  log.push_back("flush " + folder);
  if (Status status = failure_for("flush", folder); !status.ok()) return status;
  step();
  // Every entry is carried over, whatever its folder; `folder` serves the log and the failure. An
  // empty current state is carried over too, which is how the old name left by put_back() goes.
  for (auto& [path, entry] : entries_) entry.durable = entry.now;
  return Status::done();
}

Replaced MemoryFolders::replace(const std::string& folder, std::string_view from, std::string_view to) {
  const std::string source = joined(folder, from);
  const std::string target = joined(folder, to);
  log.push_back("replace " + source + " -> " + target);
  if (Status status = failure_for("replace", target); !status.ok()) return {false, status};
  Entry& moved = entries_[source];
  if (!moved.now) return {false, Status::failed("No such file or directory")};
  step();
  Entry& replaced = entries_[target];
  replaced.now = moved.now;
  replaced.file = moved.file;
  replaced.changed = ++next_file_;
  // The rename lasts; its bytes only as far as they were flushed.
  replaced.durable = moved.durable ? moved.durable : MemoryFile{};
  moved = {};
  // The rename has happened even when the flush after it fails, hence true beside a failed status.
  return {true, failure_for("replace_flush", folder)};
}

Status MemoryFolders::erase(const std::string& folder, std::string_view name) {
  const std::string path = standing(joined(folder, name));
  log.push_back("erase " + path);
  if (Status status = failure_for("erase", path); !status.ok()) return status;
  step();
  // Both states are cleared, so a power cut does not bring the file back. A missing file is erased
  // with success and still counts as a step.
  entries_[path] = {};
  return Status::done();
}

Status MemoryFolders::remove_folder(const std::string& folder) {
  log.push_back("remove_folder " + folder);
  if (Status status = failure_for("remove_folder", folder); !status.ok()) return status;
  const bool holds_folder = std::any_of(folders_.begin(), folders_.end(), [&](const std::string& path) {
    return path.starts_with(folder + "/");
  });
  // Only current files and folders below count; entries left by erased files do not keep a folder
  // from being removed.
  if (!files_in(folder).empty() || holds_folder) return Status::failed("Directory not empty");
  step();
  folders_.erase(folder);
  return Status::done();
}

}  // namespace korvale::testing
