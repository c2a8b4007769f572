// Ending the program from anywhere in a session.
//
// QUIT, the end of the input in batch mode, too many ends of file and a
// storage fault end the program from deep inside a command (wherever a
// record is read). The caller closes the database first (ZLCLOS), then calls
// end_program, which unwinds to the main routine; nothing below it can catch
// ProgramEnd by accident because it is not derived from std::exception.
#pragma once

namespace zel {

struct Context;

struct ProgramEnd {
  int exit_status = 0;
};

[[noreturn]] void end_program(Context& ctx, int exit_status = 0);

}  // namespace zel
