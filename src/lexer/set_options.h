// SET options: the lexer's special characters, echo, prompt and units,
// changed by other modules through LXSET and by option lines in the input
// through LXUSET.
#pragma once

#include <string_view>

#include "lexer/packed_text.h"

namespace zel {

struct Context;

// LXSET(OPTION, VALUE): OPTION is one of the words "ECHO", "PROM", "INPT",
// "OTPT", "DOLL", "SEMI", "COMM", "BLAN", "PLUS", "QUOT", "PRES"; any other is
// ignored. VALUE is "ON"/"OFF" for ECHO, a prompt text for PROM, a unit number
// (as a Word) for INPT and OTPT, a character (or "-0-" to switch it off) for
// the characters.
void LXSET(Context& ctx, Word option, Word value);

// The current prompt (2 characters).
std::string_view current_prompt(const Context& ctx);

}  // namespace zel
