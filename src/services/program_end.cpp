/*
 * Throws ProgramEnd, carrying exit status and END-line flag, to unwind.
 */
#include "services/program_end.h"

namespace zel {

void end_program(Context&, int exit_status, bool end_line) {
  throw ProgramEnd{exit_status, end_line};
}

}  // namespace zel
