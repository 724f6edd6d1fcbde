#include "interpreter_posix.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "fatal_error.h"
#include "name_cache_posix.h"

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

}  // namespace

std::unique_ptr<Interpreter> make_posix_interpreter(FolderNameCache& names, Say say) {
  if (const char* comspec = std::getenv("COMSPEC"); comspec != nullptr && *comspec != '\0') {
    return std::make_unique<ShellInterpreter>(comspec, names);
  }
  return make_posix_builtin(names, std::move(say));
}

int ShellInterpreter::execute(const Command& command) {
  std::string program = program_;
  std::string option = "/C";
  std::string line = command.line();
  std::vector<char*> arguments{program.data(), option.data(), line.data(), nullptr};
  // No file actions: the child shares the console and the environment.
  const SpawnAttributes attributes;
  pid_t child = 0;
  const int error =
      posix_spawn(&child, program.c_str(), nullptr, attributes.get(), arguments.data(), environ);
  if (error == ENOMEM || error == EAGAIN) throw FatalError("Out of memory");
  if (error != 0)
    throw FatalError("Illegal function call", "COMSPEC names " + program_ + ", which cannot be started");
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    // With SIGCHLD ignored the child's status is lost: the line counts as failed.
    if (errno != EINTR) {
      forget_changed_folder(names_, command);
      return 1;
    }
  }
  forget_changed_folder(names_, command);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace korvale
