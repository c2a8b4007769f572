/*
 * Implements the session commands that command mode calls on the current record. Each reads its
 * items through the lexer and checks them. It then either writes a fault message or changes a
 * session setting: the report layout, the open database's settings, the input or output unit, or
 * the activity word. TITLE and DATE build a centred line in the report layout's shared output
 * line, sized by report_width_in_force. OPEN, EXIT, DEFINE, and MENU outside batch close the
 * database in use through ZLCLOS.
 */
#include "session/session_commands.h"

#include <string>

#include "context.h"
#include "ground/date_text.h"
#include "lexer/item_access.h"
#include "lexer/set_options.h"
#include "report/output_lines.h"
#include "services/messages.h"
#include "services/redirection.h"
#include "session/dispatcher.h"

namespace zel {

namespace {

// Widths in characters: the defaults at the terminal and on a file, and the range WIDTH accepts
// for a non-zero setting.
constexpr int kTerminalReportWidth = 78;
constexpr int kFileReportWidth = 132;
constexpr int kMinimumWidth = 20;
constexpr int kMaximumWidth = 132;
constexpr int kMaxDatabaseNameChars = 6;
constexpr int kMaxFileNameChars = 7;
constexpr int kMaxPasswordChars = 8;

void write_item2_not_integer(Context& ctx) {
  write_message(ctx, " -ERROR- ITEM 2 MUST BE AN INTEGER");
}

// True when item ITEM holds 1 to MAX_CHARS characters; only the length is tested.
bool item_length_within(const Context& ctx, int item, int max_chars) {
  const Word length = LXLENC(ctx.lexer, item);
  return length >= 1 && length <= max_chars;
}

// Database and file names become names of files in the working folder:
// letters and digits only, as their messages say.
bool item_is_plain_name(const Context& ctx, int item, int max_chars) {
  return alphanumeric_item_of_length(ctx.lexer, item, 1, max_chars);
}

// The report line of TITLE and DATE, cleared to blanks over WIDTH characters
// rounded up to whole words.
std::span<Word> cleared_output_line(Context& ctx, int width) {
  auto& line = ctx.report.layout.output_line;
  FILCH(line, 1, words_for_chars(width) * kCharsPerWord, make_word(" "));
  return line;
}

// INPUT and OUTPUT: item 2 of 1 to 7 characters names the file.
bool file_name_from_item2(Context& ctx, Name8& name) {
  if (!item_is_plain_name(ctx, 2, kMaxFileNameChars)) {
    write_message(ctx, kFileNameMessage);
    return false;
  }
  name = item_name8(ctx.lexer, 2);
  return true;
}

}  // namespace

// A non-zero WIDTH setting wins; 0, the unset value, falls back to the default for the unit
// reports currently go to.
int report_width_in_force(const Context& ctx) {
  if (ctx.report.layout.width_setting != 0) return ctx.report.layout.width_setting;
  return ctx.session.units.report_unit == kTerminalOutputUnit ? kTerminalReportWidth
                                                              : kFileReportWidth;
}

void open_command(Context& ctx) {
  if (LXITEM(ctx.lexer) < 2) {
    write_message(ctx, kInvalidCommandMessage);
    return;
  }
  if (!item_is_plain_name(ctx, 2, kMaxDatabaseNameChars)) {
    write_empty_message_line(ctx);
    write_message(ctx, " -ERROR- THE DATABASE NAME MUST BE 1-6 ALPHANUMERIC CHARACTERS");
    write_empty_message_line(ctx);
    return;
  }
  // The database in use is closed before the new name is taken, even when the open below fails.
  ZLCLOS(ctx.storage, ctx.platform);
  ctx.storage.db.name = item_name8(ctx.lexer, 2);
  Word access = 0;
  ZLDBGT(ctx.storage, ctx.platform, ctx.storage.db.name, access);
  if (access != 0) {
    // The database is in use by another session.
    WARN(ctx, access, ctx.storage.db.name);
    return;
  }
  ZLOPEN(ctx.storage, ctx.platform, ctx.storage.db.name);
  // A damaged set is refused before any command reads it.
  if (ctx.storage.status == 0) check_opened_database(ctx.storage);
  // Status 0 after both the open and its check means the database is ready; any other status is
  // told with WARN.
  if (ctx.storage.status == 0) return;
  WARN(ctx, ctx.storage.status, ctx.storage.db.name);
  forget_told_open_fault(ctx);
  // A name without files is not a database: the files this open has just
  // created are removed again, so a mistyped name leaves nothing behind.
  if (ctx.storage.status == kMsgNotALocalFile)
    drop_files_created_by_open(ctx.storage, ctx.platform);
}

void close_command(Context& ctx) {
  ZLCLOS(ctx.storage, ctx.platform);
}

void user_command(Context& ctx) {
  if (!item_length_within(ctx, 2, kMaxPasswordChars)) {
    write_message(ctx, " -ERROR- PASSWORDS MUST BE 1-8 ALPHANUMERIC CHARACTERS");
    return;
  }
  ctx.storage.db.user_password = item_name8(ctx.lexer, 2);
}

void echo_command(Context& ctx) {
  LXSET(ctx.lexer, kOptionEcho, kOptionOn);
}

void noecho_command(Context& ctx) {
  LXSET(ctx.lexer, kOptionEcho, kOptionOff);
}

void newpage_command(Context& ctx) {
  write_report(ctx, "1");
}

void input_command(Context& ctx) {
  Name8 name;
  if (file_name_from_item2(ctx, name)) SETIN(ctx, name);
}

void output_command(Context& ctx) {
  Name8 name;
  if (file_name_from_item2(ctx, name)) SETOUT(ctx, name);
}

void title_command(Context& ctx) {
  const int width = report_width_in_force(ctx);
  const std::span<Word> line = cleared_output_line(ctx, width);
  // Example: width 78 and a 10-character title start at column (78 - 10) / 2 + 1 = 35; an
  // 80-character title is cut to 76 and starts at column 2.
  int length = LXLENC(ctx.lexer, 2);
  if (length > width) {
    length = width - 2;
    write_message(ctx, " -WARNING- TITLE ENTERED WAS TOO LONG AND WILL BE TRUNCATED");
  }
  LXSREC(ctx.lexer, 2, 1, length, line, (width - length) / 2 + 1);
  SPOUT(ctx, line, width);
}

void date_command(Context& ctx) {
  const int width = report_width_in_force(ctx);
  const std::span<Word> line = cleared_output_line(ctx, width);
  std::array<Word, 2> date{};
  ZLDATE(ctx.platform.now(), date);
  // The eight date characters start at column width / 2 - 4, which is column 35 at the terminal's
  // width of 78.
  STRMOV(date, 1, 8, line, width / 2 - 4);
  SPOUT(ctx, line, width);
}

void blank_command(Context& ctx) {
  // Without item 2 one blank line is written; a count of 0 or less also writes one.
  Word count = 1;
  if (LXITEM(ctx.lexer) >= 2) {
    if (!item_is_int(ctx.lexer, 2)) {
      write_item2_not_integer(ctx);
      return;
    }
    count = LXIREC(ctx.lexer, 2);
  }
  if (count <= 0) count = 1;
  for (Word line = 0; line < count; ++line) write_report(ctx, " ");
}

void lines_command(Context& ctx) {
  if (!item_is_int(ctx.lexer, 2)) {
    write_item2_not_integer(ctx);
    return;
  }
  Word lines = LXIREC(ctx.lexer, 2);
  // A negative count is stored as 0, the unset value that prepare_command_mode also starts with.
  if (lines < 0) {
    lines = 0;
    write_message(ctx, " -WARNING- LINES ENTERED IS OUT OF RANGE, RESET TO DEFAULT");
    write_empty_message_line(ctx);
  }
  ctx.report.layout.lines_setting = lines;
}

void width_command(Context& ctx) {
  if (!item_is_int(ctx.lexer, 2)) {
    write_item2_not_integer(ctx);
    return;
  }
  Word width = LXIREC(ctx.lexer, 2);
  // A negative value becomes 0 without a message, leaving the width unset. A non-zero value
  // outside 20 to 132 is clamped with a warning, so 10 becomes 20 and 200 becomes 132.
  if (width < 0) width = 0;
  if (width != 0 && (width < kMinimumWidth || width > kMaximumWidth)) {
    width = width < kMinimumWidth ? kMinimumWidth : kMaximumWidth;
    write_message(ctx,
                  " -WARNING- WIDTH ENTERED IS OUT OF RANGE, RESET TO " + integer_field(width, 4));
    write_empty_message_line(ctx);
  }
  ctx.report.layout.width_setting = width;
}

void menu_command(Context& ctx) {
  // The activity is set first; in batch it goes back to READ, so ZEL reads the next record instead
  // of handing over to menu mode.
  ctx.storage.db.activity = kActivityMenu;
  if (ctx.session.units.batch != 0) {
    write_empty_message_line(ctx);
    write_message(ctx, " -ERROR- MENU MODE NOT ALLOWED IN BATCH");
    write_empty_message_line(ctx);
    ctx.storage.db.activity = kActivityRead;
    return;
  }
  // Outside batch the database is closed before the main routine starts menu mode.
  ZLCLOS(ctx.storage, ctx.platform);
}

void tolerance_command(Context& ctx) {
  if (!item_is_real(ctx.lexer, 2)) {
    write_message(ctx, kInvalidCommandMessage);
    return;
  }
  ctx.storage.db.tolerance = RXREC(ctx.lexer, 2);
  ctx.storage.db.percent_tolerance = 0;
  // With PERCENT as item 3 the value is a percentage: 5.0 PERCENT is stored as 0.05 with the
  // percent flag set. Without it the flag is cleared.
  if (EQKEYW(ctx.lexer, 3, ctx.session.keywords[Keyword::Percent], 7)) {
    ctx.storage.db.tolerance /= 100.0f;
    ctx.storage.db.percent_tolerance = 1;
  }
}

void check_command(Context& ctx) {
  ctx.storage.db.rule_checking = 1;
}

void nocheck_command(Context& ctx) {
  ctx.storage.db.rule_checking = 0;
}

void exit_command(Context& ctx) {
  ctx.storage.db.activity = kActivityExit;
  ZLCLOS(ctx.storage, ctx.platform);
}

void define_command(Context& ctx) {
  ctx.storage.db.activity = kActivityDefine;
  ZLCLOS(ctx.storage, ctx.platform);
}

void load_command(Context& ctx) {
  // The database stays open, because only the activity changes and the main routine runs DBLOAD
  // next.
  ctx.storage.db.activity = kActivityLoad;
}

}  // namespace zel
