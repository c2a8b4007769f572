#include "services/record_reader.h"

#include <array>
#include <string>

#include "context.h"
#include "io/interrupts.h"
#include "lexer/item_access.h"
#include "lexer/record_scanner.h"
#include "lexer/set_options.h"
#include "services/messages.h"
#include "services/program_end.h"
#include "services/redirection.h"
#include "storage/database_files.h"

namespace zel {

namespace {

constexpr Word kStorageFaultThreshold = 1000;
constexpr int kMaxEndsOfFile = 10;
constexpr int kStorageFaultExitStatus = 1;
constexpr int kInputFileNameChars = 7;

[[noreturn]] void close_and_end_program(Context& ctx, int exit_status = 0, bool end_line = false) {
  ZLCLOS(ctx.storage, ctx.platform);
  end_program(ctx, exit_status, end_line);
}

void stop_on_storage_fault(Context& ctx) {
  if (ctx.storage.status <= kStorageFaultThreshold) return;
  write_empty_message_line(ctx);
  write_message(ctx, " SYSTEM ERROR" + integer_field(ctx.storage.status, 5));
  if (const std::string text = storage_fault_message(ctx, ctx.storage.status); !text.empty())
    write_message(ctx, text);
  write_empty_message_line(ctx);
  close_and_end_program(ctx, kStorageFaultExitStatus);
}

bool current_record_is_end_of_file(const Context& ctx) {
  return ctx.lexer.items.item_count >= 1 && ctx.lexer.items.types[0] == kTypeEof;
}

// The help context: the first 3 characters of item 1, blank-padded.
Word help_context_of_current_record(const Context& ctx) {
  std::array<Word, 1> context{kBlankWord};
  LXSREC(ctx.lexer, 1, 1, 3, context, 1);
  return context[0];
}

bool matches(const Context& ctx, Keyword keyword, int full_length) {
  return EQKEYW(ctx.lexer, 1, ctx.session.keywords[keyword], full_length);
}

bool text_where_present(const Context& ctx, int item) {
  return LXITEM(ctx.lexer) < item || item_is_text(ctx.lexer, item);
}

void set_echo(Context& ctx, bool on) {
  ctx.session.units.echo_at_start = on ? 1 : 0;
  LXSET(ctx.lexer, kOptionEcho, on ? kOptionOn : kOptionOff);
}

// INPUT name / OUTPUT name: the file is named by the first 7 characters of
// item 2, which must be letters and digits; TERMINAL gives the terminal's
// own name.
void switch_unit(Context& ctx, const Name8& terminal_name, void (*select)(Context&, const Name8&)) {
  if (!item_is_alphanumeric(ctx.lexer, 2, kInputFileNameChars)) {
    write_message(ctx, kFileNameMessage);
    return;
  }
  Name8 name = terminal_name;
  if (!EQKEYW(ctx.lexer, 2, ctx.session.keywords[Keyword::Terminal], 8)) {
    name = Name8{};
    LXSREC(ctx.lexer, 2, 1, kInputFileNameChars, name.w, 1);
  }
  select(ctx, name);
}

// Handles a control record; false when the record goes to the caller.
bool handle_control_record(Context& ctx, Word saved_help_context) {
  const Word count = LXITEM(ctx.lexer);
  if (count > 3) return false;
  if (matches(ctx, Keyword::Help, 4)) {
    if (!text_where_present(ctx, 2) || !text_where_present(ctx, 3)) return false;
    // Help is about the record before HELP.
    ctx.storage.db.help_context = saved_help_context;
    if (ctx.session.help != nullptr) ctx.session.help(ctx);
    return true;
  }
  if (matches(ctx, Keyword::Echo, 4)) {
    if (count != 1) return false;
    set_echo(ctx, true);
    return true;
  }
  if (matches(ctx, Keyword::Noecho, 6)) {
    if (count != 1) return false;
    set_echo(ctx, false);
    return true;
  }
  if (matches(ctx, Keyword::Input, 5)) {
    if (count != 2 || !item_is_text(ctx.lexer, 2)) return false;
    switch_unit(ctx, kTerminalInputName, SETIN);
    return true;
  }
  if (matches(ctx, Keyword::Output, 6)) {
    if (count != 2 || !item_is_text(ctx.lexer, 2)) return false;
    switch_unit(ctx, kTerminalOutputName, SETOUT);
    return true;
  }
  if (matches(ctx, Keyword::Quit, 4)) {
    if (count != 1) return false;
    close_and_end_program(ctx);
  }
  return false;
}

// An interrupt, answered at a record boundary. An end request (SIGTERM,
// SIGHUP) closes the database and ends the program with the END line, as
// EXIT does. A cancel (SIGINT) stops what runs: an input file is left for
// the terminal, and a command reading its own records (DEFINE, LOAD) is
// given the record END, so it ends as its block would. True when the current
// record is that END.
bool answer_interrupt(Context& ctx) {
  if (end_requested()) {
    ctx.storage.db.activity = kActivityExit;
    close_and_end_program(ctx, 0, true);
  }
  if (!take_cancel()) return false;
  write_message(ctx, kInterruptedMessage);
  if (ctx.session.units.input_is_terminal == 0) SETIN(ctx, kTerminalInputName);
  if (ctx.storage.db.activity == kActivityRead) return false;
  const std::array<Word, 1> end_record{make_word("END")};
  Word fault = 0;
  LXLREC(ctx.lexer, ctx.platform, end_record, 3, 0, fault);
  return true;
}

}  // namespace

void LODREC(Context& ctx) {
  stop_on_storage_fault(ctx);
  check_output_file(ctx, false);
  int ends_of_file = 0;
  for (;;) {
    if (answer_interrupt(ctx)) return;
    if (ctx.session.units.echo_at_start != 0 && !generation_pending(ctx.lexer))
      write_report(ctx, " ");
    if (ends_of_file > kMaxEndsOfFile) {
      write_message(ctx, " -WARNING- END-OF-FILE ENCOUNTERED ON \"INPUT\"");
      write_message(ctx, std::string(11, ' ') + "THE DATABASE FILES ARE LOCAL");
      write_empty_message_line(ctx);
      close_and_end_program(ctx);
    }
    LXLREC(ctx.lexer, ctx.platform);
    // A record read while an interrupt came is not run.
    if (pending_interrupt() != InterruptRequest::kNone) continue;
    if (current_record_is_end_of_file(ctx)) {
      ++ends_of_file;
      if (ctx.session.units.batch != 0) close_and_end_program(ctx);
      if (ctx.session.units.input_is_terminal == 0) SETIN(ctx, kTerminalInputName);
      continue;
    }
    const Word saved_help_context = ctx.storage.db.help_context;
    ctx.storage.db.help_context = help_context_of_current_record(ctx);
    if (!handle_control_record(ctx, saved_help_context)) return;
  }
}

}  // namespace zel
