// HELP: texts about the commands, kept as rows of an ordinary database of
// the system, the help database HELPDB (relation HELP: COMMAND, a text of
// one word under which a text is filed, then a variable TEXT, one line of
// help a row; a text of one character marks a pause).
//
// ZLHELP is run by the record reader at a HELP record, wherever records are
// read: in command mode, inside DEFINE, LOAD and the modification commands.
// It shows the texts filed under the first word of the request (or, for
// HELP alone, under the first 3 characters of the record read before HELP),
// then holds a dialogue of its own under the prompt "H>" until END.
//
// Contract: the help database is looked for in the working folder, then
// beside the program (Platform::program_folder); the first folder holding
// its file 1 is the one used. It is opened in a storage state of its own,
// only to be read: HELP never changes it nor creates a file, and the user's
// session is left as it was: the open database stays open and untouched,
// with its settings, cursors, blocks, row buffers and condition table, so
// that a command interrupted by HELP goes on where it was. The lexer's
// records come back too: after HELP the record before it is again the
// previous record, for the generation options of the next one.
#pragma once

namespace zel {

struct Context;

// ZLHELP: works on the current (HELP) record; returns to the record reader,
// which reads on.
void ZLHELP(Context& ctx);

}  // namespace zel
