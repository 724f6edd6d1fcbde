// The least file work a run's lines need, for scripts/bench.sh --floor: what
// the programs are timed against.
//   floor plan LINES
// reads recorded COPY and ERASE lines (the DOS operands of the programs,
// relative to the current folder, names found regardless of letter case) and
// prints them expanded to single files against the folders as they are now,
// later lines seeing what earlier ones copied or erased: "C FROM TO" or
// "E PATH", host paths separated by a tab. Nothing is changed.
//   floor run PLAN
// does that work and nothing else: every copy opens its source, writes a new
// file under a temporary name beside its target with the source's bytes and
// modification time, and renames it into place; every erase unlinks one
// file. It prints nothing; a failure ends it with status 1 and the reason.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string folded(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

/// A DOS pattern (`*` and `?`; "*.*" is every name) against a folded name.
bool matches(const std::string& pattern, const std::string& name) {
  if (pattern == "*.*" || pattern == "*") return true;
  std::size_t p = 0, n = 0, star = std::string::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p, ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++, resume = n;
    } else if (star != std::string::npos) {
      p = star + 1, n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

/// The folders of a plan: their entries by folded name, as the lines so far
/// leave them.
class Folders {
 public:
  std::map<std::string, std::string>& of(const std::string& folder) {
    auto known = folders_.find(folder);
    if (known != folders_.end()) return known->second;
    auto& entries = folders_[folder];
    if (DIR* listing = opendir(folder.c_str())) {
      while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") entries.emplace(folded(name), name);
      }
      closedir(listing);
    }
    return entries;
  }

  /// A DOS path's host path, each folder found regardless of case.
  std::string host(const std::string& dos) {
    std::string path;
    std::stringstream parts(dos);
    std::string part;
    while (std::getline(parts, part, '\\')) {
      if (part.empty()) continue;
      if (part == "." || part == "..") {
        path += (path.empty() ? "" : "/") + part;
        continue;
      }
      const std::string folder = path.empty() ? "." : path;
      const auto& entries = of(folder);
      const auto found = entries.find(folded(part));
      path += (path.empty() ? "" : "/") + (found != entries.end() ? found->second : part);
    }
    return path;
  }

  bool is_folder(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
  }

  bool is_file(const std::string& path) {
    if (copied.contains(path)) return true;
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
  }

  /// The files earlier lines of the plan copy.
  std::set<std::string> copied;

 private:
  std::map<std::string, std::map<std::string, std::string>> folders_;
};

std::pair<std::string, std::string> split(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

/// The files of a DOS operand that may hold a pattern in its last part.
std::vector<std::string> sources(Folders& folders, const std::string& dos) {
  const std::size_t cut = dos.rfind('\\');
  const std::string folder = cut == std::string::npos ? "." : folders.host(dos.substr(0, cut));
  const std::string pattern = folded(cut == std::string::npos ? dos : dos.substr(cut + 1));
  std::vector<std::string> files;
  for (const auto& [key, name] : folders.of(folder)) {
    const std::string path = folder + "/" + name;
    if (matches(pattern, key) && folders.is_file(path)) files.push_back(path);
  }
  return files;
}

int plan(const char* lines_file) {
  std::ifstream lines(lines_file);
  if (!lines) {
    std::cerr << "floor: cannot read " << lines_file << "\n";
    return 1;
  }
  Folders folders;
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string verb, from, to;
    words >> verb >> from >> to;
    if (verb == "ERASE") {
      for (const std::string& path : sources(folders, from)) {
        const auto [folder, name] = split(path);
        folders.of(folder).erase(folded(name));
        folders.copied.erase(path);
        std::cout << "E\t" << path << "\n";
      }
    } else if (verb == "COPY") {
      const std::vector<std::string> files = sources(folders, from);
      std::string target = folders.host(to);
      if (target.size() > 4 && target.ends_with("/*.*")) target.resize(target.size() - 4);
      const bool into = folders.is_folder(target);
      for (const std::string& file : files) {
        const auto [target_folder, name] = into ? std::pair{target, split(file).second} : split(target);
        auto& entries = folders.of(target_folder);
        const auto entry = entries.emplace(folded(name), name).first;
        const std::string landing = target_folder + "/" + entry->second;
        folders.copied.insert(landing);
        std::cout << "C\t" << file << "\t" << landing << "\n";
      }
    } else if (!verb.empty()) {
      std::cerr << "floor: not a line of the programs: " << line << "\n";
      return 1;
    }
  }
  return 0;
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "floor: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

void copy(const std::string& from, const std::string& to, unsigned long number) {
  const int source = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) fail(from);
  struct stat status {};
  if (fstat(source, &status) != 0) fail(from);
  const auto [folder, name] = split(to);
  const std::string temporary = folder + "/.floor-" + std::to_string(number) + ".tmp";
  const int copy = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (copy < 0) fail(temporary);
  off_t left = status.st_size;
  while (left > 0) {
    const ssize_t copied = copy_file_range(source, nullptr, copy, nullptr, static_cast<std::size_t>(left), 0);
    if (copied <= 0) fail(temporary);
    left -= copied;
  }
  const timespec times[2] = {{0, UTIME_OMIT}, status.st_mtim};
  if (futimens(copy, times) != 0) fail(temporary);
  if (close(copy) != 0) fail(temporary);
  close(source);
  if (rename(temporary.c_str(), to.c_str()) != 0) fail(to);
}

int run(const char* plan_file) {
  const int plan = open(plan_file, O_RDONLY | O_CLOEXEC);
  if (plan < 0) fail(plan_file);
  std::string text;
  char buffer[1 << 16];
  for (ssize_t count; (count = read(plan, buffer, sizeof buffer)) != 0;) {
    if (count < 0) fail(plan_file);
    text.append(buffer, static_cast<std::size_t>(count));
  }
  close(plan);
  unsigned long number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const std::size_t tab = line.find('\t', 2);
    if (line.starts_with("C\t") && tab != std::string::npos) {
      copy(line.substr(2, tab - 2), line.substr(tab + 1), ++number);
    } else if (line.starts_with("E\t")) {
      if (unlink(line.c_str() + 2) != 0 && errno != ENOENT) fail(line.substr(2));
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "plan") return plan(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "run") return run(argv[2]);
  std::fprintf(stderr, "usage: floor plan LINES | floor run PLAN\n");
  return 2;
}
