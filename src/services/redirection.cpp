#include "services/redirection.h"

#include <string>

#include "context.h"
#include "io/units.h"
#include "lexer/set_options.h"
#include "services/messages.h"
#include "storage/database_files.h"

namespace zel {

namespace {

bool names_leave_working_folder(const Name8& name) {
  return name8_text(name).find('/') != std::string::npos;
}

void select_terminal_output(Context& ctx) {
  SessionUnits& units = ctx.session.units;
  units.output_is_terminal = 1;
  units.message_unit = kTerminalOutputUnit;
  units.report_unit = kTerminalOutputUnit;
  LXSET(ctx.lexer, kOptionOutputUnit, units.report_unit);
}

void tell_fault(Context& ctx, std::string_view what, const std::string& file, int fault) {
  error_line(ctx, std::string("CANNOT ").append(what).append(" ").append(file).append(": ") +
                      fault_text(fault));
}

// Closes the output file; when a line written to it was lost, the output is
// the terminal from here on and the message says so there.
void close_output_file(Context& ctx) {
  TextUnits& text_units = ctx.platform.text_units;
  if (!text_units.is_open(kOutputFileUnit)) return;
  const std::string file = text_units.name(kOutputFileUnit);
  const int fault = text_units.close(kOutputFileUnit);
  if (fault == 0) return;
  select_terminal_output(ctx);
  tell_fault(ctx, "WRITE OUTPUT FILE", file, fault);
}

// The files OUTPUT must never replace with a report: those of a database
// (the open one, the help database, any file with a database header).
bool database_file_refused(Context& ctx, const Name8& name) {
  const Name8 help_database = ctx.session.constant_names[ConstantName::HelpDatabase];
  for (int k = 1; k <= 3; ++k) {
    if (database_file_name(help_database, k) == name) return true;
  }
  return is_database_file(ctx.storage, ctx.platform, name);
}

}  // namespace

void SETIN(Context& ctx, const Name8& name) {
  SessionUnits& units = ctx.session.units;
  TextUnits& text_units = ctx.platform.text_units;
  if (name == kTerminalInputName) {
    if (units.input_unit == kInputFileUnit) {
      const std::string file = text_units.name(kInputFileUnit);
      if (const int fault = text_units.close(kInputFileUnit); fault != 0)
        tell_fault(ctx, "READ INPUT FILE", file, fault);
    }
    units.input_is_terminal = 1;
    units.input_unit = kTerminalInputUnit;
  } else {
    if (names_leave_working_folder(name)) return;
    const std::string file = name8_trimmed(name);
    const TextUnitResult opened = text_units.open_input(kInputFileUnit, file);
    if (!opened) {
      // The input goes on where it was.
      tell_fault(ctx, "OPEN INPUT FILE", file, opened.error());
      return;
    }
    units.input_is_terminal = 0;
    units.input_unit = kInputFileUnit;
  }
  LXSET(ctx.lexer, kOptionInputUnit, units.input_unit);
}

void SETOUT(Context& ctx, const Name8& name) {
  SessionUnits& units = ctx.session.units;
  check_output_file(ctx, true);
  if (name == kTerminalOutputName) {
    close_output_file(ctx);
    select_terminal_output(ctx);
    return;
  }
  if (names_leave_working_folder(name)) return;
  // On every refusal below the reports go on where they went.
  const std::string file = name8_trimmed(name);
  if (database_file_refused(ctx, name)) {
    error_line(ctx, "CANNOT USE " + file + " FOR OUTPUT: IT IS A DATABASE FILE");
    return;
  }
  const TextUnitResult opened = ctx.platform.text_units.open_output(kOutputFileUnit, file);
  if (!opened) {
    tell_fault(ctx, "OPEN OUTPUT FILE", file, opened.error());
    return;
  }
  units.output_is_terminal = 0;
  units.report_unit = kOutputFileUnit;
  // A user at the terminal keeps seeing messages while reports go to the file.
  units.message_unit = units.input_is_terminal != 0 ? kTerminalOutputUnit : kOutputFileUnit;
  LXSET(ctx.lexer, kOptionOutputUnit, units.report_unit);
}

void check_output_file(Context& ctx, bool flush) {
  TextUnits& text_units = ctx.platform.text_units;
  if (!text_units.is_open(kOutputFileUnit)) return;
  if (flush) text_units.flush(kOutputFileUnit);
  if (text_units.fault(kOutputFileUnit) != 0) close_output_file(ctx);
}

void finish_output_file(Context& ctx) {
  check_output_file(ctx, true);
  close_output_file(ctx);
}

}  // namespace zel
