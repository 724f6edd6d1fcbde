#include "commands/interpreter_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/fatal_error.h"
#include "base/write_all_posix.h"
#include "commands/last_line.h"
#include "names/name_cache_posix.h"

extern char** environ;

namespace korvale {

namespace {

/// The folder a line changes: the destination's, or the pattern's.
void forget_changed_folder(FolderNameCache& names, const Command& command) {
  const std::string& operand = command.verb == Command::Verb::copy ? command.destination : command.source;
  const HostName host = names.find(operand);
  if (!host.folder_found) return;
  names.forget(host.folder);
  if (host.exists) names.forget(host.path);  // a folder operand
}

/// The child gets the default action for the signals this program ignores
/// for itself (a closed output, a file-size limit).
class SpawnAttributes {
 public:
  SpawnAttributes() {
    posix_spawnattr_init(&attributes_);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes_, &defaults);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

/// The child's output and errors go to the write end; only the read end
/// stays here.
class OutputPipe {
 public:
  OutputPipe() {
    if (pipe2(ends_, O_CLOEXEC) != 0) throw FatalError("Out of memory");
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_adddup2(&actions_, ends_[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions_, ends_[1], STDERR_FILENO);
  }
  ~OutputPipe() {
    posix_spawn_file_actions_destroy(&actions_);
    close_write_end();
    close(ends_[0]);
  }
  OutputPipe(const OutputPipe&) = delete;
  OutputPipe& operator=(const OutputPipe&) = delete;
  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  int read_end() const { return ends_[0]; }
  void close_write_end() {
    if (ends_[1] >= 0) close(ends_[1]);
    ends_[1] = -1;
  }

 private:
  int ends_[2] = {-1, -1};
  posix_spawn_file_actions_t actions_;
};

/// Passes the child's output on until it closes its end, keeping its last line.
std::string relay(int from, int to) {
  LastLine last;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    // The output still counts when the console cannot show it.
    (void)write_all(to, buffer, static_cast<std::size_t>(got));
    last.add(std::string_view(buffer, static_cast<std::size_t>(got)));
  }
  return last.line();
}

[[noreturn]] void cannot_start(const std::string& program, int error) {
  throw FatalError("Illegal function call",
                   "COMSPEC names " + program + ", which cannot be started: " + std::strerror(error));
}

}  // namespace

std::unique_ptr<Interpreter> make_posix_interpreter(FolderNameCache& names, Say say) {
  if (const char* comspec = std::getenv("COMSPEC"); comspec != nullptr && *comspec != '\0') {
    return std::make_unique<ShellInterpreter>(comspec, names);
  }
  return make_posix_builtin(names, std::move(say));
}

void ShellInterpreter::check_start() {
  struct stat found {};
  if (stat(program_.c_str(), &found) != 0) cannot_start(program_, errno);
  // What exec refuses: no file (a folder), or none this process may run.
  if (!S_ISREG(found.st_mode)) cannot_start(program_, EACCES);
  if (faccessat(AT_FDCWD, program_.c_str(), X_OK, AT_EACCESS) != 0) cannot_start(program_, errno);
}

int ShellInterpreter::execute(const Command& command) {
  names_.line_runs();
  failure_reason_.clear();
  std::string program = program_;
  std::string option = "/C";
  std::string line = command.line();
  std::vector<char*> arguments{program.data(), option.data(), line.data(), nullptr};
  // The child shares the console's input and the environment.
  const SpawnAttributes attributes;
  OutputPipe output;
  pid_t child = 0;
  const int error =
      posix_spawn(&child, program.c_str(), output.actions(), attributes.get(), arguments.data(), environ);
  if (error == ENOMEM || error == EAGAIN) throw FatalError("Out of memory");
  if (error != 0) cannot_start(program_, error);
  output.close_write_end();
  const std::string last_line = relay(output.read_end(), relay_to_);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    // With SIGCHLD ignored the child's status is lost: the line counts as failed.
    if (errno != EINTR) {
      forget_changed_folder(names_, command);
      failure_reason_ = last_line;
      return 1;
    }
  }
  forget_changed_folder(names_, command);
  const int result = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  if (result != 0) failure_reason_ = last_line;
  return result;
}

}  // namespace korvale
