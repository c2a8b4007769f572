// Input and output redirection: which unit the session reads its records
// from and writes its messages and reports to. The INPUT and OUTPUT commands
// and control records, WARN's return to the terminal and the main routine's
// start all switch units through SETIN and SETOUT.
//
// A switch that cannot be made is told on the message unit (" -ERROR-
// CANNOT OPEN INPUT FILE X: reason", " -ERROR- CANNOT USE X FOR OUTPUT: IT
// IS A DATABASE FILE" ...), and the session goes on with the unit it had.
// An input file that cannot be read to its end, or an output file that
// cannot be written, is told when the unit is given up.
#pragma once

#include "ground/packed_text.h"

namespace zel {

struct Context;

// The names that SETIN and SETOUT take for the terminal.
inline constexpr Name8 kTerminalInputName = constant_name8("INPUT");
inline constexpr Name8 kTerminalOutputName = constant_name8("OUTPUT");

// SETIN: "INPUT" selects the terminal (a read fault of the input file
// closed on the way is told: CANNOT READ INPUT FILE); any other name
// (trailing blanks removed) opens that file of the working folder on unit
// 10, created empty when missing. A file that cannot be opened (or a
// directory) is told and the input stays where it was; a name holding "/"
// is never opened and changes nothing.
void SETIN(Context& ctx, const Name8& name);
// SETOUT: "OUTPUT" selects the terminal; any other name opens that file for
// reports on unit 11 (messages stay on the terminal while the input is the
// terminal). Refused with a message, the reports staying where they went:
// a file of a database (is_database_file, and the help database's files
// HELPDB1..3), a file that cannot be created or written (a directory, a
// folder without write permission). A name holding "/" changes nothing.
void SETOUT(Context& ctx, const Name8& name);

// When the output file has a write fault (a full disk: a line was lost),
// closes it, sends reports and messages back to the terminal and tells
// " -ERROR- CANNOT WRITE OUTPUT FILE X: reason" there. With FLUSH the lines
// still buffered are written first, so that their fault shows now. The
// record reader asks at every record, SETOUT at every switch.
void check_output_file(Context& ctx, bool flush);
// The end of the program: flushes and closes the output file, telling a
// write fault on the terminal.
void finish_output_file(Context& ctx);

}  // namespace zel
