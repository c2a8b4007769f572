#include "lexer/item_access.h"

#include <algorithm>
#include <array>

#include "context.h"

namespace zel {

namespace {

bool valid_item(const Context& ctx, int item) {
  return item >= 1 && item <= ctx.lexer.items.item_count;
}

bool text_item(const Context& ctx, int item) {
  return valid_item(ctx, item) && ctx.lexer.items.types[item - 1] == kTypeText;
}

// The character position in the text buffer where text item I starts.
int text_start(const Context& ctx, int item) {
  return (ctx.lexer.items.int_values[item - 1] - 1) * kCharsPerWord + 1;
}

int text_length(const Context& ctx, int item) {
  return static_cast<int>(ctx.lexer.items.real_values[item - 1]);
}

}  // namespace

Word LXITEM(const Context& ctx) {
  return ctx.lexer.items.item_count;
}

Word LXID(const Context& ctx, int item) {
  return valid_item(ctx, item) ? ctx.lexer.items.types[item - 1] : kBlankWord;
}

Word LXIREC(const Context& ctx, int item) {
  return LXID(ctx, item) == kTypeInt ? ctx.lexer.items.int_values[item - 1] : 0;
}

float RXREC(const Context& ctx, int item) {
  return LXID(ctx, item) == kTypeReal ? ctx.lexer.items.real_values[item - 1] : 0.0f;
}

Word LXLENC(const Context& ctx, int item) {
  return text_item(ctx, item) ? text_length(ctx, item) : 0;
}

Word LXLENW(const Context& ctx, int item) {
  if (!valid_item(ctx, item)) return 0;
  const Word type = ctx.lexer.items.types[item - 1];
  if (type == kTypeInt || type == kTypeReal) return 1;
  return (LXLENC(ctx, item) - 1) / kCharsPerWord + 1;
}

Word LXWREC(const Context& ctx, int item, int word) {
  if (!text_item(ctx, item) || word < 1) return kBlankWord;
  if (static_cast<long>(word - 1) * kCharsPerWord >= text_length(ctx, item)) return kBlankWord;
  const int index = ctx.lexer.items.int_values[item - 1] - 1 + (word - 1);
  if (index < 0 || index >= kTextWordsPerRecord) return kBlankWord;
  return ctx.lexer.items.text[index];
}

Word LXCREC(const Context& ctx, int item, int position) {
  if (!text_item(ctx, item) || position < 1 || position > text_length(ctx, item)) {
    return char_word(' ');
  }
  return GETT(ctx.lexer.items.text, text_start(ctx, item) + position - 1);
}

void LXSREC(const Context& ctx, int item, int istart, int nchar, std::span<Word> text, int ipos) {
  if (nchar <= 0) return;
  int copied = 0;
  if (text_item(ctx, item) && istart >= 1 && ipos >= 1 && istart <= text_length(ctx, item)) {
    copied = std::min(nchar, text_length(ctx, item) - istart + 1);
    STRMOV(ctx.lexer.items.text, text_start(ctx, item) + istart - 1, copied, text, ipos);
  }
  FILCH(text, ipos + copied, nchar - copied, char_word(' '));
}

bool EQKEYW(const Context& ctx, int item, const Name8& key, int nk) {
  if (!text_item(ctx, item)) return false;
  const int length = text_length(ctx, item);
  const int shortest = std::min(3, nk);
  if (length < shortest || length > nk) return false;
  const std::span<const Word> key_text(key.w);
  const int start = text_start(ctx, item);
  for (int position = 1; position <= std::min(length, 8); ++position) {
    if (char_at(ctx.lexer.items.text, start + position - 1) != char_at(key_text, position))
      return false;
  }
  return true;
}

int LFIND(const Context& ctx, int start, int n, const Name8& key, int nk) {
  const long last = std::min<long>(static_cast<long>(start) + n - 1, ctx.lexer.items.item_count);
  for (long item = std::max(start, 1); item <= last; ++item) {
    if (EQKEYW(ctx, static_cast<int>(item), key, nk)) return static_cast<int>(item);
  }
  return 0;
}

Name8 item_name8(const Context& ctx, int item) {
  Name8 name;
  LXSREC(ctx, item, 1, 8, name.w, 1);
  return name;
}

bool item_is_text(const Context& ctx, int item) {
  return LXID(ctx, item) == kTypeText;
}

bool item_is_int(const Context& ctx, int item) {
  return LXID(ctx, item) == kTypeInt;
}

bool item_is_real(const Context& ctx, int item) {
  return LXID(ctx, item) == kTypeReal;
}

}  // namespace zel
