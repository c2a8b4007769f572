/*
 * Small helpers for the schema commands: keyword matching through EQKEYW, fixed-width numbers, and
 * message lines written through write_message.
 */
#include "services/command_text.h"

#include <cstdio>

#include "context.h"
#include "lexer/item_access.h"
#include "services/messages.h"

namespace zel {

bool keyword_at(const Context& ctx, int item, std::string_view keyword, int full_length) {
  return EQKEYW(ctx.lexer, item, make_name8(keyword), full_length);
}

std::string right_aligned(Word value, int width) {
  // 24 characters hold any int with its sign; snprintf cuts a wider width to fit.
  char field[24];
  std::snprintf(field, sizeof field, "%*d", width, static_cast<int>(value));
  return field;
}

void error_line(Context& ctx, std::string_view text) {
  write_message(ctx, std::string(" -ERROR- ").append(text));
}

void write_empty_line(Context& ctx) {
  write_message(ctx, " ");
}

bool text_item_of_length(const Context& ctx, int item, Word first, Word last) {
  // Only an item of lexer type kTypeText whose character count is within first to last, both
  // included, qualifies.
  if (LXID(ctx.lexer, item) != kTypeText) return false;
  const Word chars = LXLENC(ctx.lexer, item);
  return chars >= first && chars <= last;
}

}  // namespace zel
