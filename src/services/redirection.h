// Input and output redirection: which unit the session reads its records
// from and writes its messages and reports to. The INPUT and OUTPUT commands
// and control records, WARN's return to the terminal and the main routine's
// start all switch units through SETIN and SETOUT.
#pragma once

#include "ground/packed_text.h"

namespace zel {

struct Context;

// The names that SETIN and SETOUT take for the terminal.
inline constexpr Name8 kTerminalInputName = constant_name8("INPUT");
inline constexpr Name8 kTerminalOutputName = constant_name8("OUTPUT");

// SETIN: "INPUT" selects the terminal; any other name (trailing blanks
// removed) opens that file of the working folder on unit 10, created empty
// when missing. A name holding "/" is never opened: the unit then reads as
// end of file.
void SETIN(Context& ctx, const Name8& name);
// SETOUT: "OUTPUT" selects the terminal; any other name opens that file for
// reports on unit 11 (messages stay on the terminal while the input is the
// terminal). A name holding "/" is never opened: reports to it are dropped.
void SETOUT(Context& ctx, const Name8& name);

// True when text item ITEM holds a "/": such a name would leave the working
// folder, so it is refused as a file or database name.
bool item_leaves_working_folder(const Context& ctx, int item);

}  // namespace zel
