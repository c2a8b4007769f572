// The command line of zel-export:
//   zel-export NAME --sqlite FILE.db [--user PASSWORD]
//   zel-export NAME --csv FOLDER [--user PASSWORD]
// NAME is a database in the current folder, read as a session with the
// user PASSWORD would read it (USER); without --user, as by a user without
// a password. "--user -" reads the password from the first line of
// standard input, so that it need not stand in the process list. Exit
// status 0 when everything was written, 1 when the export failed, 2 for a
// command line that is refused (with the usage line).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace zel {

struct ExportCommandLine {
  enum class Action { kExport, kHelp, kVersion, kUsageError };
  Action action = Action::kExport;
  std::string database;
  std::string sqlite_file;  // empty: no SQLite export
  std::string csv_folder;   // empty: no CSV export
  std::string password;
  bool password_from_input = false;  // --user -
  std::string fault;                 // kUsageError
};

ExportCommandLine parse_export_command_line(std::span<const std::string_view> args);

std::string export_usage_text();
std::string export_help_text();

// Runs zel-export as ARGS (after the program's name) ask; returns the exit
// status. Results go to standard output, faults to standard error.
int run_export_program(std::span<const std::string_view> args);

}  // namespace zel
