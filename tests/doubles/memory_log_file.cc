/*
 * Keeps a run log as a file in the in-memory folders, so appending, tail reading and renaming work
 * on the same world as the rest of a test. Appends, replacements and renames first look at
 * `failure`, and reads have their own `read_failure`. A signal is played in two steps:
 * on_interrupt() stores path and program, and interrupt() later appends the line.
 */
#include "doubles/memory_log_file.h"

#include <algorithm>

namespace korvale::testing {

std::string MemoryLogFile::joined(const std::string& folder, std::string_view name) const {
  return folders_.joined(folder, name);
}

Status MemoryLogFile::append(const std::string& path, std::string_view record) {
  if (!failure.empty()) return Status::failed(failure);
  if (not_plain.count(path) != 0 || folders_.has_folder(path)) return Status::failed("not a plain file");
  // The folder must be there already: for "C:/EAW/run.log" that is "C:/EAW".
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || !folders_.has_folder(path.substr(0, slash))) {
    return Status::failed("No such file or directory");
  }
  const std::optional<MemoryFile> old = folders_.file(path);
  folders_.add_file(path, (old ? old->bytes : std::string()) + std::string(record));
  return Status::done();
}

LogTail MemoryLogFile::read_tail(const std::string& path, std::size_t bound) {
  // Noted before the path is looked at, so a bound asked for a missing log counts too.
  largest_bound = std::max(largest_bound, bound);
  LogTail tail;
  if (not_plain.count(path) != 0 || folders_.has_folder(path)) {
    tail.kind = LogKind::not_plain;
  } else if (const std::optional<MemoryFile> file = folders_.file(path)) {
    if (!read_failure.empty()) {
      tail.kind = read_failure_kind;
      tail.status = Status::failed(read_failure);
      return tail;
    }
    tail.kind = LogKind::plain;
    tail.size = file->bytes.size();
    // The text may begin past the file's start, while `tail.size` stays the size of the whole
    // file.
    const std::uint64_t start = tail_start(tail.size, bound);
    tail.text = from_whole_line(file->bytes.substr(static_cast<std::size_t>(start)), start);
  }
  return tail;
}

Status MemoryLogFile::replace(const std::string& path, std::string_view text) {
  if (!failure.empty()) return Status::failed(failure);
  folders_.add_file(path, std::string(text));
  return Status::done();
}

Renamed MemoryLogFile::rename_unless_taken(const std::string& from, const std::string& to) {
  if (!failure.empty()) return Renamed::failed;
  if (not_plain.count(to) != 0 || folders_.file(to)) return Renamed::name_taken;
  // The mark is lifted only after the new name proved free, so a refused rename leaves both
  // entries as they were.
  const bool marked = not_plain.erase(from) != 0;
  const std::optional<MemoryFile> file = folders_.file(from);
  if (!marked && !file) return Renamed::failed;
  if (marked) not_plain.insert(to);
  if (file) {
    folders_.add_file(to, file->bytes, file->mtime, file->mode);
    folders_.erase_line_file(from);
  }
  return Renamed::done;
}

void MemoryLogFile::on_interrupt(const std::string& path, std::string_view program) {
  interrupt_path = path;
  interrupt_program = program;
}

void MemoryLogFile::interrupt(const std::string& signal) {
  // A log that has gone since on_interrupt() is not made again.
  if (!interrupt_path.empty() && folders_.file(interrupt_path) && not_plain.count(interrupt_path) == 0) {
    const std::string line = time + " " + interrupt_program + ": interrupted by " + signal + "\n";
    folders_.add_file(interrupt_path, folders_.file(interrupt_path)->bytes + line);
  }
}

}  // namespace korvale::testing
