// LODREC: the one routine through which the command level and every
// multi-record command get their next input record. Handles HELP, ECHO,
// NOECHO, INPUT, OUTPUT, QUIT and the end of an input file itself, wherever
// records are read, and stops the program on a pending storage fault (told
// with the file and the reason when it is an I/O failure).
//
// It is also where interrupts (io/interrupts.h) are answered, before every
// record and when one came while a record was read: SIGTERM and SIGHUP close
// the database and end the program with the END line, as EXIT does; Ctrl-C
// writes " -WARNING- COMMAND INTERRUPTED", sends an input file back to the
// terminal and, inside DEFINE or LOAD, makes the current record END so that
// the command ends as its block would. An output file that lost lines is
// given up here too (check_output_file).
#pragma once

namespace zel {

struct Context;

// Replaces the current record with the next one that is not a control
// record; may end the program (ProgramEnd) after closing the database.
void LODREC(Context& ctx);

}  // namespace zel
