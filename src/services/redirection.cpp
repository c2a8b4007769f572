#include "services/redirection.h"

#include <string>

#include "context.h"
#include "io/units.h"
#include "lexer/item_access.h"
#include "lexer/set_options.h"

namespace zel {

namespace {

bool names_leave_working_folder(const Name8& name) {
  return name8_text(name).find('/') != std::string::npos;
}

}  // namespace

void SETIN(Context& ctx, const Name8& name) {
  SessionUnits& units = ctx.session.units;
  if (units.input_unit == kInputFileUnit) ctx.platform.text_units.close(kInputFileUnit);
  if (name == kTerminalInputName) {
    units.input_is_terminal = 1;
    units.input_unit = kTerminalInputUnit;
  } else {
    units.input_is_terminal = 0;
    units.input_unit = kInputFileUnit;
    if (!names_leave_working_folder(name)) {
      // A file that cannot be opened reads as end of file, which sends the
      // input back to the terminal.
      (void)ctx.platform.text_units.open_input(kInputFileUnit, name8_trimmed(name));
    }
  }
  LXSET(ctx.lexer, kOptionInputUnit, units.input_unit);
}

void SETOUT(Context& ctx, const Name8& name) {
  SessionUnits& units = ctx.session.units;
  if (units.message_unit == kOutputFileUnit || units.report_unit == kOutputFileUnit) {
    ctx.platform.text_units.close(kOutputFileUnit);
  }
  if (name == kTerminalOutputName) {
    units.output_is_terminal = 1;
    units.message_unit = kTerminalOutputUnit;
    units.report_unit = kTerminalOutputUnit;
  } else {
    units.output_is_terminal = 0;
    units.report_unit = kOutputFileUnit;
    if (!names_leave_working_folder(name)) {
      (void)ctx.platform.text_units.open_output(kOutputFileUnit, name8_trimmed(name));
    }
    // A user at the terminal keeps seeing messages while reports go to the file.
    units.message_unit = units.input_is_terminal != 0 ? kTerminalOutputUnit : kOutputFileUnit;
  }
  LXSET(ctx.lexer, kOptionOutputUnit, units.report_unit);
}

bool item_leaves_working_folder(const Context& ctx, int item) {
  const Word length = LXLENC(ctx.lexer, item);
  for (int position = 1; position <= length; ++position) {
    if (char_of(LXCREC(ctx.lexer, item, position)) == '/') return true;
  }
  return false;
}

}  // namespace zel
