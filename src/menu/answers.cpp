/*
 * Reads and classifies the answers of the menu dialogues, and formats the numbers and names those
 * dialogues write. An AnswerReader writes each question framed by empty lines, then reads one
 * record per answer through the lexer. Its count of consecutive ends of file persists across
 * questions and is reset by any real record. The free predicates look only at item 1 of the
 * current lexer record, so they must follow a next() that returned true.
 */
#include "menu/answers.h"

#include <string>

#include "context.h"
#include "io/interrupts.h"
#include "lexer/item_access.h"
#include "lexer/item_scanner.h"
#include "lexer/record_scanner.h"
#include "services/messages.h"
#include "services/program_end.h"
#include "services/redirection.h"
#include "storage/database_files.h"

namespace zel {

namespace {

// The check in next() is strictly greater, so the 11th end of file in a row still returns false
// and the following call ends the program.
constexpr int kMaxEndsOfFile = 10;

bool record_is_end_of_file(const Context& ctx) {
  return LXITEM(ctx.lexer) >= 1 && LXID(ctx.lexer, 1) == kTypeEof;
}

// END_LINE true marks the database activity as an exit, as for EXIT; the end-of-file warning path
// passes false.
[[noreturn]] void close_and_end(Context& ctx, bool end_line) {
  if (end_line) ctx.storage.db.activity = kActivityExit;
  ZLCLOS(ctx.storage, ctx.platform);
  end_program(ctx, 0, end_line);
}

void end_after_too_many_ends_of_file(Context& ctx) {
  write_message(ctx, " -WARNING- END-OF-FILE ENCOUNTERED ON \"INPUT\"");
  write_message(ctx, std::string(11, ' ') + "THE DATABASE FILES ARE LOCAL");
  write_empty_message_line(ctx);
  close_and_end(ctx, false);
}

// The characters that would cut a name into several items, or make it
// something else than a name, when it is read back unquoted.
bool breaks_a_name(char c) {
  return c <= ' ' || c > '~' || c == ',' || c == '(' || c == ')' || c == '=' || c == '"' ||
         c == '$' || c == ';';
}

}  // namespace

void AnswerReader::ask(std::initializer_list<std::string_view> lines) {
  write_empty_message_line(ctx_);
  for (const std::string_view line : lines) write_message(ctx_, line);
  write_empty_message_line(ctx_);
}

bool AnswerReader::next() {
  if (end_requested()) close_and_end(ctx_, true);
  // Checked before reading, so an end request or the end-of-file limit ends the program without
  // consuming another record.
  if (ends_of_file_ > kMaxEndsOfFile) end_after_too_many_ends_of_file(ctx_);
  LXLREC(ctx_.lexer, ctx_.platform);
  if (!record_is_end_of_file(ctx_)) {
    ends_of_file_ = 0;
    return true;
  }
  ++ends_of_file_;
  // When the input is not the terminal, it is switched to the terminal, so later questions are
  // read from the terminal.
  if (ctx_.session.units.input_is_terminal == 0) SETIN(ctx_, kTerminalInputName);
  return false;
}

bool answer_is_quit(const Context& ctx) {
  return EQKEYW(ctx.lexer, 1, ctx.session.keywords[Keyword::Quit], 4);
}

bool answer_is_exit(const Context& ctx) {
  return EQKEYW(ctx.lexer, 1, ctx.session.keywords[Keyword::Exit], 4);
}

bool answer_first_word_is(const Context& ctx, std::string_view word) {
  return item_is_text(ctx.lexer, 1) && LXWREC(ctx.lexer, 1, 1) == make_word(word);
}

bool answer_first_char_is(const Context& ctx, char c) {
  return item_is_text(ctx.lexer, 1) && LXLENC(ctx.lexer, 1) >= 1 &&
         LXCREC(ctx.lexer, 1, 1) == char_word(c);
}

Word answer_integer(const Context& ctx) {
  return item_is_int(ctx.lexer, 1) ? LXIREC(ctx.lexer, 1) : 0;
}

bool item_is_plain_name(const Context& ctx, int item, int max_chars) {
  if (!text_item_of_length(ctx.lexer, item, 1, max_chars)) return false;
  const Word length = LXLENC(ctx.lexer, item);
  std::string text;
  for (int position = 1; position <= length; ++position)
    text += char_of(LXCREC(ctx.lexer, item, position));
  for (const char c : text) {
    if (breaks_a_name(c)) return false;
  }
  if (text.front() == '*' || text.back() == '+') return false;
  Word integer = 0;
  float real = 0.0f;
  // The name is rejected when the lexer would read it as an integer or a real, for example "12" or
  // "1.5".
  return !LXGETI(ctx.lexer.constants, text, integer) && !LXGETR(ctx.lexer.constants, text, real);
}

// For example, value 7 in width 3 gives "  7", and 1234 in width 3 gives "1234" whole.
std::string number_field(Word value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) >= width) return digits;
  return std::string(static_cast<std::size_t>(width) - digits.size(), ' ') + digits;
}

std::string right_aligned(std::string_view text, int width) {
  if (static_cast<int>(text.size()) >= width) return std::string(text);
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + std::string(text);
}

}  // namespace zel
