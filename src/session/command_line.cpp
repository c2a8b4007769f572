/*
 * Turns the program's arguments into a CommandLine and acts on it. Help and version texts go to
 * standard output with status 0, and a refused line goes to standard error with the usage line and
 * status 2. Otherwise a batch or console session runs and its status is returned. Only the first
 * argument chooses the action; a second one is accepted only after -b, where it names the script.
 */
#include "session/command_line.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "io/console.h"
#include "session/main_routine.h"

namespace zel {

namespace {

// Builds the result of a refused command line; FAULT is printed after "zel: " and before the usage
// line.
CommandLine refused(std::string fault) {
  CommandLine line;
  line.action = CommandLine::Action::kUsageError;
  line.fault = std::move(fault);
  return line;
}

// A lone "-" is not an option, because at least one character must follow the dash, so "-" can
// name standard input; an empty argument is not an option either.
bool is_option(std::string_view arg) {
  return arg.size() > 1 && arg.front() == '-';
}

}  // namespace

CommandLine parse_command_line(std::span<const std::string_view> args) {
  CommandLine line;
  if (args.empty()) return line;
  const std::string_view first = args[0];
  if (first == "--help" || first == "-h") {
    if (args.size() > 1) return refused("--help takes no arguments");
    line.action = CommandLine::Action::kHelp;
    return line;
  }
  if (first == "--version") {
    if (args.size() > 1) return refused("--version takes no arguments");
    line.action = CommandLine::Action::kVersion;
    return line;
  }
  // Examples: "-b" alone and "-b -" leave the script empty, meaning standard input; "-b run.txt"
  // sets the script; "-b -x" and "-b a b" are refused.
  if (first == "-b") {
    if (args.size() > 2) return refused("-b takes one script");
    line.action = CommandLine::Action::kBatch;
    if (args.size() == 2) {
      // "-" names standard input; another option is not a script name.
      if (is_option(args[1])) return refused("unknown option " + std::string(args[1]));
      if (args[1] != "-") line.script = std::string(args[1]);
      // Reached only by an empty argument, since any other argument that is neither an option nor
      // "-" has just filled the script.
      if (line.script.empty() && args[1] != "-") return refused("empty script name");
    }
    return line;
  }
  // Every other first argument is refused, worded by whether it looks like an option.
  if (is_option(first)) return refused("unknown option " + std::string(first));
  return refused("unexpected argument " + std::string(first));
}

std::string usage_text() {
  return "usage: zel [-b [SCRIPT]] | zel --help | zel --version\n";
}

std::string help_text() {
  return usage_text() +
         "\n"
         "ZEL, a single-user relational database manager driven by its own command\n"
         "language. Without options zel starts a session at the console: type commands\n"
         "at the R> prompt, HELP for help, EXIT to end. Database files live in the\n"
         "current folder.\n"
         "\n"
         "  -b [SCRIPT]  run the commands of SCRIPT (standard input when SCRIPT is\n"
         "               absent or -) in batch: no prompts, the input lines echoed,\n"
         "               the end of the script ends the run, MENU refused.\n"
         "               Exit status 0 when no -ERROR- line was written, 1 when one\n"
         "               was, 2 after a storage failure.\n"
         "  --help       show this text\n"
         "  --version    show the version\n"
         "\n"
         "ZEL_NOW=\"YYYY-MM-DD HH:MM:SS\" fixes the clock. zel-export writes a database\n"
         "out to SQLite or CSV.\n";
}

std::string version_text() {
  return "zel 5.1\n";
}

int run_zel_program(std::span<const std::string_view> args) {
  const CommandLine line = parse_command_line(args);
  switch (line.action) {
    case CommandLine::Action::kHelp:
      std::cout << help_text() << std::flush;
      return 0;
    case CommandLine::Action::kVersion:
      std::cout << version_text() << std::flush;
      return 0;
    case CommandLine::Action::kUsageError:
      std::cerr << "zel: " << line.fault << "\n" << usage_text() << std::flush;
      return kUsageExitStatus;
    case CommandLine::Action::kBatch: {
      std::FILE* input = stdin;
      if (!line.script.empty()) {
        input = std::fopen(line.script.c_str(), "r");
        struct stat status {};
        // fopen can succeed on a folder, so the stream is checked with fstat; a folder, or a
        // failed check, is closed and reported as EISDIR through the same message as a file that
        // could not be opened.
        if (input != nullptr && (::fstat(fileno(input), &status) != 0 || S_ISDIR(status.st_mode))) {
          std::fclose(input);
          input = nullptr;
          errno = EISDIR;
        }
        if (input == nullptr) {
          std::cerr << "zel: cannot read " << line.script << ": " << std::strerror(errno) << "\n"
                    << std::flush;
          return kUsageExitStatus;
        }
      }
      // The session reads the opened script, or standard input when no script was named, and its
      // status becomes the program's.
      return run_console_session(make_batch_console(input));
    }
    case CommandLine::Action::kSession:
      break;
  }
  return run_console_session(make_standard_console());
}

}  // namespace zel
