// Small helpers shared by the schema commands: keyword matching on items and
// the error lines, number fields and empty lines of their messages.
#pragma once

#include <string>
#include <string_view>

#include "ground/packed_text.h"

namespace zel {

struct Context;

// Item ITEM abbreviates KEYWORD of full length FULL_LENGTH (EQKEYW).
bool keyword_at(const Context& ctx, int item, std::string_view keyword, int full_length);
// VALUE right-aligned in WIDTH columns.
std::string right_aligned(Word value, int width);
// A message line " -ERROR- " TEXT.
void error_line(Context& ctx, std::string_view text);
// An empty message line: its carriage-control blank alone.
void write_empty_line(Context& ctx);
// A text item of FIRST..LAST characters.
bool text_item_of_length(const Context& ctx, int item, Word first, Word last);

}  // namespace zel
