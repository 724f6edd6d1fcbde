/*
 * Keeps a run log as a file in the in-memory folders and plays the part of a signal handler.
 * on_interrupt() stores a record with marks and a notice; interrupt() fills the marks, appends the
 * record to the log and adds the notice to `shown`. Writes stop early while `failure` is set, but
 * reads and interrupt() do not look at it.
 */
#include "memory_log_file.h"

namespace korvale::testing {

namespace {

std::string replaced_all(std::string text, const std::string& mark, const std::string& by) {
  // The search goes on behind the inserted text, so a mark inside `by` is not replaced again.
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size())) {
    text.replace(at, mark.size(), by);
  }
  return text;
}

}  // namespace

std::string MemoryLogFile::joined(const std::string& folder, std::string_view name) const {
  return folders_.joined(folder, name);
}

Status MemoryLogFile::append(const std::string& path, std::string_view record) {
  if (!failure.empty()) return Status::failed(failure);
  const std::size_t slash = path.find_last_of('/');
  // A log is created only in a folder that exists; a path without a slash is refused too.
  if (slash == std::string::npos || !folders_.has_folder(path.substr(0, slash))) {
    return Status::failed("No such file or directory");
  }
  const std::optional<MemoryFile> old = folders_.file(path);
  folders_.add_file(path, (old ? old->bytes : std::string()) + std::string(record));
  return Status::done();
}

TextFile MemoryLogFile::read(const std::string& path) {
  TextFile text;
  if (const std::optional<MemoryFile> file = folders_.file(path)) {
    text.exists = true;
    text.text = file->bytes;
  }
  return text;
}

Status MemoryLogFile::replace(const std::string& path, std::string_view text) {
  if (!failure.empty()) return Status::failed(failure);
  folders_.add_file(path, std::string(text));
  return Status::done();
}

void MemoryLogFile::on_interrupt(const std::string& path, std::string_view record, std::string_view notice) {
  interrupt_path = path;
  interrupt_record = record;
  interrupt_notice = notice;
}

void MemoryLogFile::interrupt(const std::string& signal) {
  if (!interrupt_path.empty() && folders_.file(interrupt_path)) {
    // "@TIME@ @SIGNAL@" becomes "2026-05-15 14:03:09 SIGINT" with the default values.
    const std::string line = replaced_all(replaced_all(interrupt_record, "@TIME@", time), "@SIGNAL@", signal);
    folders_.add_file(interrupt_path, folders_.file(interrupt_path)->bytes + line);
  }
  // Shown even when there is no log to write to.
  shown += interrupt_notice;
}

}  // namespace korvale::testing
