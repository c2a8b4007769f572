// Command mode: reads one record at a time (through LODREC) and runs the
// command named by its first item; owns the session commands and the
// switching of input and output between the terminal and files.
//
// The activity word of DatabaseState is the hand-over with the main routine:
// ZEL returns only after a command set it to DEFINE, LOAD, MENU or EXIT. A
// command that has read one record too many sets any other word (e.g. USE)
// and command mode then runs that record without reading a new one.
#pragma once

#include <vector>

#include "ground/packed_text.h"
#include "services/session_records.h"

namespace zel {

struct Context;

// The keywords of the commands of command mode, in the order they are tried
// (the help database has a text for each).
std::vector<Keyword> command_keywords();

// ZEL: command mode. Returns to the main routine with the activity word set
// to DEFINE, LOAD, MENU or EXIT.
void ZEL(Context& ctx);
}  // namespace zel
