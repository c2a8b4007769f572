/*
 * Runs command mode. ZEL reads a record, looks its first item up in the fixed command table and
 * calls that command's function, repeating until a command leaves an activity that belongs to the
 * main routine. Commands report back only through the activity word of DatabaseState. ZEL resets
 * that word to READ before each command, so a command that leaves it alone has a fresh record read
 * next.
 */
#include "session/dispatcher.h"

#include "context.h"
#include "help/catalog_display.h"
#include "io/units.h"
#include "lexer/item_access.h"
#include "lexer/set_options.h"
#include "maint/build_key.h"
#include "maint/reload.h"
#include "maint/unload.h"
#include "modify/modify.h"
#include "query/select.h"
#include "relops/intersect_subtract.h"
#include "relops/join.h"
#include "relops/project.h"
#include "schema/rule_listing.h"
#include "services/messages.h"
#include "services/record_reader.h"
#include "services/redirection.h"
#include "session/session_commands.h"

namespace zel {

namespace {

// One command: its keyword, the length given to EQKEYW with it, whether it is refused while no
// database is open, and the function that runs it.
struct CommandEntry {
  Keyword keyword;
  int full_length;
  bool needs_open_database;
  void (*run)(Context&);
};

// Tried in this order, so an abbreviation that fits two keywords runs the
// earlier one (DEL runs DELETE).
constexpr CommandEntry kCommands[] = {
    {Keyword::Listrel, 7, true, LSTREL},
    {Keyword::Select, 6, true, QUERY},
    {Keyword::Change, 6, true, MODIFY},
    {Keyword::Compute, 7, true, QUERY},
    {Keyword::Tally, 5, true, QUERY},
    {Keyword::Exit, 4, false, exit_command},
    {Keyword::Load, 4, true, load_command},
    {Keyword::Open, 4, false, open_command},
    {Keyword::Exhibit, 7, true, XHIBIT},
    {Keyword::Define, 6, false, define_command},
    {Keyword::Echo, 4, false, echo_command},
    {Keyword::Noecho, 6, false, noecho_command},
    {Keyword::Newpage, 7, false, newpage_command},
    {Keyword::User, 4, false, user_command},
    {Keyword::Rename, 6, true, MODIFY},
    {Keyword::Delete, 6, true, MODIFY},
    {Keyword::Remove, 6, true, MODIFY},
    {Keyword::Quit, 4, false, exit_command},
    {Keyword::Close, 5, true, close_command},
    {Keyword::Print, 5, true, RULES},
    {Keyword::Intersec, 9, true, ISREL},
    {Keyword::Project, 7, true, PJECT},
    {Keyword::Subtract, 8, true, SUBREL},
    {Keyword::Join, 4, true, JOIREL},
    {Keyword::Build, 5, true, BUILD},
    {Keyword::Reload, 6, true, RELOAD},
    {Keyword::Input, 5, false, input_command},
    {Keyword::Output, 6, false, output_command},
    {Keyword::Title, 5, false, title_command},
    {Keyword::Date, 4, false, date_command},
    {Keyword::Blank, 5, false, blank_command},
    {Keyword::Unload, 6, true, UNLOAD},
    {Keyword::Lines, 5, false, lines_command},
    {Keyword::Width, 5, false, width_command},
    {Keyword::Menu, 4, false, menu_command},
    {Keyword::Toleranc, 9, false, tolerance_command},
    {Keyword::Check, 5, false, check_command},
    {Keyword::Nocheck, 7, false, nocheck_command},
};
// Holds the table at 38 entries; adding or removing a command fails the build until this count is
// changed.
static_assert(std::size(kCommands) == 38);

// Tries each entry in table order against item 1 of the current record and returns the first
// match, or null when none matches.
const CommandEntry* find_command(const Context& ctx) {
  for (const CommandEntry& entry : kCommands) {
    if (EQKEYW(ctx.lexer, 1, ctx.session.keywords[entry.keyword], entry.full_length)) return &entry;
  }
  return nullptr;
}

void run_current_record(Context& ctx) {
  const CommandEntry* command = find_command(ctx);
  if (command == nullptr) {
    write_message(ctx, kInvalidCommandMessage);
    return;
  }
  // Commands that read relations are refused here, before their function runs, while db.open is 0.
  if (command->needs_open_database && ctx.storage.db.open == 0) {
    write_message(ctx, " -ERROR- NO RELATIONS DEFINED YET FOR THIS DATA BASE");
    write_empty_message_line(ctx);
    return;
  }
  command->run(ctx);
}

// Only these four activities end ZEL; any other, such as READ or a word set by a command that read
// ahead, keeps command mode going.
bool hands_over_to_main_routine(const Name8& activity) {
  return activity == kActivityDefine || activity == kActivityLoad || activity == kActivityMenu ||
         activity == kActivityExit;
}

}  // namespace

std::vector<Keyword> command_keywords() {
  std::vector<Keyword> keywords;
  for (const CommandEntry& entry : kCommands) keywords.push_back(entry.keyword);
  return keywords;
}

void ZEL(Context& ctx) {
  ctx.storage.db.activity = kActivityRead;
  for (;;) {
    // An activity other than READ here means the last command left a record already read, and that
    // record runs without another being read.
    if (ctx.storage.db.activity == kActivityRead) LODREC(ctx);
    ctx.storage.db.activity = kActivityRead;
    run_current_record(ctx);
    if (hands_over_to_main_routine(ctx.storage.db.activity)) return;
  }
}

}  // namespace zel
