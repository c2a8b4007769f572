// Command mode: reads one record at a time and runs the command named by its
// first item; owns the session commands and the switching of input and
// output between the terminal and files.
#pragma once

#include "lexer/packed_text.h"

namespace zel {

struct Context;

// ZEL: returns to the main routine with the activity word set to DEFINE,
// LOAD, MENU or EXIT.
void ZEL(Context& ctx);
// SETIN: "INPUT" selects the terminal; any other name opens that file.
void SETIN(Context& ctx, const Name8& name);
// SETOUT: "OUTPUT" selects the terminal; any other name opens that file for
// reports.
void SETOUT(Context& ctx, const Name8& name);

}  // namespace zel
