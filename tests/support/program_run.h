// Runs a real program of the build (zel, zel-export, sqlite3 ...) as a user
// would, in a folder, with given arguments and standard input, and collects
// its standard output, standard error and exit status. The clock is fixed
// (ZEL_NOW) unless the caller's variables say otherwise.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zel::testing_support {

struct ProgramResult {
  int exit_status = -1;  // -1: ended by a signal or could not be started
  std::string out;
  std::string err;
};

inline constexpr const char* kProgramClock = "2026-12-12 10:00:00";

// Runs PROGRAM with ARGS in FOLDER; INPUT is its standard input; ENV holds
// NAME=VALUE settings added to the environment. With SHELL the single
// argument is a command line run by /bin/sh -c instead.
inline ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                                 const std::filesystem::path& folder, const std::string& input = "",
                                 const std::vector<std::string>& env = {}) {
  namespace fs = std::filesystem;
  const fs::path base = folder.parent_path() / (folder.filename().string() + ".run");
  const fs::path in_path = base.string() + ".in";
  const fs::path out_path = base.string() + ".out";
  const fs::path err_path = base.string() + ".err";
  std::ofstream(in_path, std::ios::binary) << input;
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    const int in = ::open(in_path.c_str(), O_RDONLY);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::setenv("ZEL_NOW", kProgramClock, 1);
    for (const std::string& variable : env) {
      const auto equals = variable.find('=');
      ::setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execvp(program.c_str(), argv.data());
    ::_exit(127);
  }
  ProgramResult result;
  int status = 0;
  while (child > 0 && ::waitpid(child, &status, 0) < 0) {
  }
  if (child > 0 && WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  const auto text_of = [](const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  };
  result.out = text_of(out_path);
  result.err = text_of(err_path);
  std::error_code ignored;
  fs::remove(in_path, ignored);
  fs::remove(out_path, ignored);
  fs::remove(err_path, ignored);
  return result;
}

// Runs COMMAND_LINE through /bin/sh in FOLDER.
inline ProgramResult run_shell(const std::string& command_line, const std::filesystem::path& folder,
                               const std::vector<std::string>& env = {}) {
  return run_program("/bin/sh", {"-c", command_line}, folder, "", env);
}

}  // namespace zel::testing_support
