#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "fatal.h"
#include "interpreter.h"

extern char** environ;

namespace korvale {

std::unique_ptr<Interpreter> make_system_interpreter(Say say) {
  if (const char* comspec = std::getenv("COMSPEC"); comspec != nullptr && *comspec != '\0') {
    return std::make_unique<ShellInterpreter>(comspec);
  }
  return std::make_unique<BuiltinInterpreter>(std::move(say));
}

int ShellInterpreter::execute(const Command& command) {
  std::string program = program_;
  std::string option = "/C";
  std::string line = command.line();
  std::vector<char*> arguments{program.data(), option.data(), line.data(), nullptr};
  // No file actions: the child shares the console and the environment.
  pid_t child = 0;
  const int error = posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments.data(), environ);
  if (error == ENOMEM || error == EAGAIN) throw FatalError("Out of memory");
  if (error != 0) throw FatalError("Illegal function call");
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    // With SIGCHLD ignored the child's status is lost: the line counts as failed.
    if (errno != EINTR) return 1;
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace korvale
