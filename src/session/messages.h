// The standard messages: WARN writes the fixed message of a MessageCode on
// the message unit.
#pragma once

#include "lexer/packed_text.h"

namespace zel {

struct Context;

// WARN(CODE, NAME1, NAME2): a code outside the table writes nothing.
void WARN(Context& ctx, Word code, const Name8& name1 = Name8{}, const Name8& name2 = Name8{});
// Writes one message line (with its leading blank) on the message unit.
void write_message(Context& ctx, std::string_view line);

}  // namespace zel
