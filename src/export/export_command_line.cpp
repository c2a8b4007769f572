/*
 * Turns the program's arguments into an ExportCommandLine and runs it. Help, version and refused
 * lines return at once. Otherwise the password is read if asked for, the database is opened
 * through one DatabaseReader, and it is written to SQLite, to CSV, or to both in that order from
 * the same reader. parse_export_command_line fills the fields as it meets each option and checks
 * how they combine only after the last argument.
 */
#include "export/export_command_line.h"

#include <iostream>
#include <string>

#include "export/database_reader.h"
#include "export/export_writers.h"
#include "io/interrupts.h"

namespace zel {

namespace {

constexpr int kExportFailed = 1;
constexpr int kUsageStatus = 2;

// Every refusal returns a fresh line whose only meaningful fields are the action and the fault.
ExportCommandLine refused(std::string fault) {
  ExportCommandLine line;
  line.action = ExportCommandLine::Action::kUsageError;
  line.fault = std::move(fault);
  return line;
}

}  // namespace

ExportCommandLine parse_export_command_line(std::span<const std::string_view> args) {
  ExportCommandLine line;
  // Help and version count only as the sole argument, so "zel-export -h SHOP" is refused as an
  // unknown option.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    line.action = ExportCommandLine::Action::kHelp;
    return line;
  }
  if (args.size() == 1 && args[0] == "--version") {
    line.action = ExportCommandLine::Action::kVersion;
    return line;
  }
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string_view arg = args[k];
    const bool takes_value = arg == "--sqlite" || arg == "--csv" || arg == "--user";
    if (takes_value) {
      // A missing or empty value is refused, so "--csv" as the last argument fails here rather
      // than taking nothing.
      if (k + 1 >= args.size() || args[k + 1].empty())
        return refused(std::string(arg) + " needs a value");
      const std::string value(args[++k]);
      std::string& slot = arg == "--sqlite" ? line.sqlite_file
                          : arg == "--csv"  ? line.csv_folder
                                            : line.password;
      // "--user -" sets only the flag, so the flag is checked too: "--user - --user x" is refused
      // as given twice.
      if (!slot.empty() || (arg == "--user" && line.password_from_input))
        return refused(std::string(arg) + " given twice");
      if (arg == "--user" && value == "-") {
        line.password_from_input = true;
      } else {
        slot = value;
      }
    } else if (arg.size() > 1 && arg.front() == '-') {
      return refused("unknown option " + std::string(arg));
    } else if (line.database.empty()) {
      line.database = std::string(arg);
    } else {
      return refused("unexpected argument " + std::string(arg));
    }
  }
  if (line.database.empty()) return refused("no database named");
  // The name must name a database of the current folder, so a name holding a slash is refused.
  if (line.database.size() > 6 || line.database.find('/') != std::string::npos)
    return refused("a database name has 1 to 6 characters, and names a database of this folder");
  if (line.sqlite_file.empty() && line.csv_folder.empty())
    return refused("say where to: --sqlite FILE or --csv FOLDER");
  if (line.password.size() > 8) return refused("a password has 1 to 8 characters");
  // Traced: SHOP --sqlite out.db --user - gives database SHOP, sqlite_file out.db and
  // password_from_input, with the password still empty for run_export_program to read.
  return line;
}

std::string export_usage_text() {
  return "usage: zel-export NAME (--sqlite FILE | --csv FOLDER) [--user PASSWORD]\n";
}

std::string export_help_text() {
  return export_usage_text() +
         "\n"
         "Writes the zel database NAME of the current folder out, reading it without\n"
         "changing it (beside other readers, never while a session has it open).\n"
         "\n"
         "  --sqlite FILE    a new SQLite database: one table per relation, one index\n"
         "                   per key attribute; vectors and matrices as JSON text\n"
         "  --csv FOLDER     one NAME.csv file per relation, with a header line\n"
         "  --user PASSWORD  read as a user with this password (as USER does);\n"
         "                   \"-\" reads it from standard input. Without it, only what\n"
         "                   a user without a password may read is written.\n"
         "\n"
         "The rule relations and the passwords are never written, and no existing\n"
         "file is overwritten. Exit status 0 when all was written, 1 when the export\n"
         "failed, 2 for a refused command line.\n";
}

int run_export_program(std::span<const std::string_view> args) {
  ExportCommandLine line = parse_export_command_line(args);
  switch (line.action) {
    case ExportCommandLine::Action::kHelp:
      std::cout << export_help_text() << std::flush;
      return 0;
    case ExportCommandLine::Action::kVersion:
      std::cout << "zel-export 5.1\n" << std::flush;
      return 0;
    case ExportCommandLine::Action::kUsageError:
      std::cerr << "zel-export: " << line.fault << "\n" << export_usage_text() << std::flush;
      return kUsageStatus;
    case ExportCommandLine::Action::kExport:
      break;
  }
  if (line.password_from_input) {
    // Only the first line of standard input is read; its length is checked here because the parser
    // never saw the value.
    std::getline(std::cin, line.password);
    if (line.password.empty() || line.password.size() > 8) {
      std::cerr << "zel-export: a password has 1 to 8 characters\n";
      return kUsageStatus;
    }
  }
  // Ctrl-C, SIGTERM and SIGHUP stop the export at the next row, and the file
  // under way is removed rather than left half written.
  install_interrupt_handlers();
  DatabaseReader reader(".");
  if (std::string fault = reader.open(line.database, line.password); !fault.empty()) {
    std::cerr << "zel-export: " << fault << "\n";
    return kExportFailed;
  }
  // Notes go to standard error and result lines to standard output, so the two can be redirected
  // apart.
  const auto report = [](const ExportSummary& summary) {
    for (const std::string& note : summary.notes) std::cerr << "zel-export: " << note << "\n";
    for (const std::string& text : summary.lines) std::cout << text << "\n";
    std::cout << std::flush;
  };
  if (!line.sqlite_file.empty()) {
    ExportSummary summary;
    const std::string fault = export_to_sqlite(reader, line.sqlite_file, summary);
    // A SQLite fault returns before its summary is shown, and the CSV export is then not tried.
    if (!fault.empty()) {
      std::cerr << "zel-export: " << fault << "\n";
      return kExportFailed;
    }
    report(summary);
  }
  if (!line.csv_folder.empty()) {
    ExportSummary summary;
    const std::string fault = export_to_csv(reader, line.csv_folder, summary);
    // The CSV summary is shown even when a fault follows, so its notes and lines appear before the
    // fault message.
    report(summary);
    if (!fault.empty()) {
      std::cerr << "zel-export: " << fault << "\n";
      return kExportFailed;
    }
  }
  return 0;
}

}  // namespace zel
