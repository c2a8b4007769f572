// LODREC: the one routine through which the command level and every
// multi-record command get their next input record. Handles HELP, ECHO,
// NOECHO, INPUT, OUTPUT, QUIT and the end of an input file itself, wherever
// records are read, and stops the program on a pending storage fault.
#pragma once

namespace zel {

struct Context;

// Replaces the current record with the next one that is not a control
// record; may end the program (ProgramEnd) after closing the database.
void LODREC(Context& ctx);

}  // namespace zel
