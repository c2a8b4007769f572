#include "session/main_routine.h"

#include <array>
#include <string>

#include "context.h"
#include "ground/date_text.h"
#include "help/help_command.h"
#include "io/interrupts.h"
#include "io/units.h"
#include "lexer/record_scanner.h"
#include "lexer/set_options.h"
#include "menu/menu_dialogue.h"
#include "schema/define.h"
#include "schema/load.h"
#include "services/messages.h"
#include "services/program_end.h"
#include "services/redirection.h"
#include "services/vocabulary.h"
#include "session/dispatcher.h"
#include "storage/database_files.h"

namespace zel {

namespace {

std::string date_text(const Context& ctx) {
  std::array<Word, 2> date{};
  ZLDATE(ctx.platform.now(), date);
  return unpack_text(date, 8);
}

std::string time_text(const Context& ctx) {
  std::array<Word, 2> time{};
  ZLTIME(ctx.platform.now(), time);
  return unpack_text(time, 8);
}

void start_session(Context& ctx) {
  write_unit_line(ctx.platform, kTerminalOutputUnit,
                  " RELATIONAL DBMS FOR 8086/8088 INITIALIZING...");
  prepare_command_mode(ctx);
  const std::string date = date_text(ctx);
  const std::string time = time_text(ctx);
  write_message(ctx, " BEGIN ZEL -----8088 VERSION 5.1   FT88" + std::string(10, ' ') + date +
                         std::string(4, ' ') + time);
  if (ctx.session.units.batch == 0 && ctx.session.units.input_is_terminal != 0) {
    write_message(ctx, " ZEL COMMAND MODE");
    write_message(ctx, " ENTER \"MENU\" FOR MENU MODE");
    write_empty_message_line(ctx);
  }
}

void end_of_run(Context& ctx) {
  if (ctx.session.units.batch == 0 && ctx.session.units.input_is_terminal != 0) {
    if (ctx.session.units.output_is_terminal == 0) SETOUT(ctx, kTerminalOutputName);
    ZLDBPT(ctx.storage);
  }
  write_message(ctx, " END ZEL EXECUTION" + std::string(25, ' ') + date_text(ctx) +
                         std::string(4, ' ') + time_text(ctx));
  write_empty_message_line(ctx);
  write_empty_message_line(ctx);
}

// The schema that the menu dialogue wrote to the file SCHEMA is compiled.
void compile_menu_schema(Context& ctx) {
  const Name8& schema = ctx.session.constant_names[ConstantName::SchemaFile];
  SETIN(ctx, schema);
  // A file that could not be opened was told; the terminal's next line is
  // not the schema.
  if (ctx.platform.text_units.name(kInputFileUnit) != name8_trimmed(schema)) return;
  LXLREC(ctx.lexer, ctx.platform);
  CSC(ctx);
  SETIN(ctx, kTerminalInputName);
}

// Menu mode: one call of the menu dialogue and what its code asks for. The
// code is kept between calls, so the dialogue takes up where it left off.
void run_menu_mode(Context& ctx, Word& code) {
  write_message(ctx, " ZEL MENU MODE");
  INTCON(ctx, code);
  if (code == kCodeExit) {
    ctx.storage.db.activity = kActivityExit;
  } else if (code == kCodeQuit) {
    // Stops at once without the END line; what was changed is written back.
    ZLCLOS(ctx.storage, ctx.platform);
    end_program(ctx);
  } else if (code == kCodeCommand || code == kCodeQuery) {
    ctx.storage.db.activity = kActivityZel;
  } else if (code == kCodeLoad) {
    DBLOAD(ctx);
    ctx.storage.db.activity = kActivityMenu;
  } else if (code == kCodeCreate || code == kCodeUpdate) {
    compile_menu_schema(ctx);
    // DEFINE hands back to command mode; the menu goes on instead.
    ctx.storage.db.activity = kActivityMenu;
  }
}

void main_loop(Context& ctx) {
  Word menu_code = 0;
  for (;;) {
    const Name8 activity = ctx.storage.db.activity;
    if (activity == kActivityExit) return;
    if (activity == kActivityDefine) {
      CSC(ctx);
      ctx.storage.db.activity = kActivityZel;
    } else if (activity == kActivityLoad) {
      DBLOAD(ctx);
      ctx.storage.db.activity = kActivityZel;
    } else if (activity == kActivityMenu) {
      run_menu_mode(ctx, menu_code);
    } else {
      ZEL(ctx);
    }
  }
}

}  // namespace

bool TTY(const Context& ctx) {
  return ctx.platform.console->interactive();
}

void ZLSTRT(Context& ctx) {
  ZLCONS(ctx);
  ctx.storage.system_constants.large_number = 999999999;
  ctx.storage.system_constants.chars_per_word = 4;
  ctx.storage.system_constants.max_attribute_words = kMaxAttributeWords;
  ctx.storage.db.open = 0;
  ctx.storage.db.owner = ctx.storage.system_constants.no_password;
  ctx.storage.db.changed = 0;
  ctx.storage.db.tolerance = 0.0f;
  ctx.storage.db.percent_tolerance = 0;
  ctx.storage.db.rule_checking = 1;
  reset_storage(ctx.storage);
  ctx.session.help = ZLHELP;
}

void prepare_command_mode(Context& ctx) {
  ctx.session.units.batch = TTY(ctx) ? 0 : 1;
  ctx.session.units.input_unit = kTerminalInputUnit;
  ctx.session.units.message_unit = kTerminalOutputUnit;
  ctx.session.units.report_unit = kTerminalOutputUnit;
  LXCONS(ctx.lexer);
  ZLSTRT(ctx);
  SETIN(ctx, kTerminalInputName);
  SETOUT(ctx, kTerminalOutputName);
  ctx.report.layout.lines_setting = 0;
  ctx.report.layout.width_setting = 0;
  ctx.storage.db.activity = kActivityBegin;
  const bool batch = ctx.session.units.batch != 0;
  LXSET(ctx.lexer, kOptionEcho, batch ? kOptionOn : kOptionOff);
  ctx.session.units.echo_at_start = batch ? 1 : 0;
  LXSET(ctx.lexer, kOptionPrompt, kCommandPrompt);
}

int ZLMAIN(Context& ctx) {
  int exit_status = 0;
  try {
    start_session(ctx);
    main_loop(ctx);
    end_of_run(ctx);
  } catch (const ProgramEnd& end) {
    exit_status = end.exit_status;
    if (end.end_line) end_of_run(ctx);
  }
  // The last report lines reach their file, or the terminal hears why not.
  finish_output_file(ctx);
  if (ctx.session.units.batch != 0) return batch_exit_status(ctx, exit_status);
  return exit_status;
}

int batch_exit_status(const Context& ctx, int ended_with) {
  // A fault the storage engine could not get past, whether it stopped the
  // run at a record or came from the close at its end.
  if (ended_with != 0 || ctx.storage.status > kStorageFaultStatus) return kBatchStorageFailure;
  return ctx.session.error_lines > 0 ? kBatchFaultsReported : kBatchClean;
}

int run_console_session(std::unique_ptr<Console> console) {
  Context ctx(std::move(console));
  ctx.platform.fixed_now = fixed_time_from_environment();
  ctx.platform.run_shell = run_with_bin_sh;
  ctx.platform.rule_password_setting = rule_password_from_environment();
  install_interrupt_handlers();
  const int status = ZLMAIN(ctx);
  ctx.platform.console->flush();
  return status;
}

std::string run_session_from_string(std::string_view input,
                                    const std::filesystem::path& working_dir,
                                    std::optional<DateTime> now) {
  auto console = std::make_unique<StringConsole>(std::string(input));
  StringConsole* console_view = console.get();
  Context ctx(std::move(console), working_dir);
  ctx.platform.fixed_now = now;
  ctx.platform.run_shell = [](const std::string&) { return 0; };
  ZLMAIN(ctx);
  return console_view->output();
}

}  // namespace zel
