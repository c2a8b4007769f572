/*
 * Host services: the program's folder from /proc/self/exe, the rule password from
 * ZEL_RULE_PASSWORD, and one command line run through /bin/sh -c.
 */
#include "io/platform.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace zel {

std::filesystem::path running_program_folder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return program.parent_path();
}

std::string rule_password_from_environment() {
  const char* value = std::getenv("ZEL_RULE_PASSWORD");
  return value == nullptr ? std::string() : std::string(value);
}

int run_with_bin_sh(const std::string& command_line) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    execl("/bin/sh", "sh", "-c", command_line.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  // A wait broken off by a signal is retried; a failed fork, a failed wait or a child ended by a
  // signal all give -1.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace zel
