// Ending the program from anywhere in a session.
//
// QUIT, the end of the input in batch mode, too many ends of file, a
// storage fault and an end request (SIGTERM, SIGHUP) end the program from deep inside a command
// (wherever a record is read). The caller closes the database first (ZLCLOS), then calls
// end_program, which unwinds to the main routine; nothing below it can catch
// ProgramEnd by accident because it is not derived from std::exception.
#pragma once

namespace zel {

struct Context;

struct ProgramEnd {
  int exit_status = 0;
  bool end_line = false;  // the main routine writes the END line, as after EXIT
};

// Unwinds to the main routine, which ends the program with EXIT_STATUS; with
// END_LINE it first writes the END line as the end of a run by EXIT does.
[[noreturn]] void end_program(Context& ctx, int exit_status = 0, bool end_line = false);

}  // namespace zel
