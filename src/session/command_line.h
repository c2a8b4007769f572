// The command line of the zel program: what it is asked to do before a
// session starts. Without arguments the program runs a session at the
// console exactly as always; -b runs a script in batch; --help and
// --version answer and end. Anything else is refused with the usage line
// and exit status 2, and no session starts.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace zel {

struct CommandLine {
  enum class Action { kSession, kBatch, kHelp, kVersion, kUsageError };
  Action action = Action::kSession;
  // kBatch: the script file; empty for standard input.
  std::string script;
  // kUsageError: what is wrong, for the line before the usage line.
  std::string fault;
};

// ARGS are the program's arguments after its name.
CommandLine parse_command_line(std::span<const std::string_view> args);

// Exit status of a refused command line.
inline constexpr int kUsageExitStatus = 2;

// "usage: ..." (one line, with its newline).
std::string usage_text();
// What --help prints.
std::string help_text();
// What --version prints.
std::string version_text();

// Runs the program as the command line ARGS asks, on standard input and
// output (messages about the command line itself go to standard error);
// returns the exit status. main() is this call.
int run_zel_program(std::span<const std::string_view> args);

}  // namespace zel
