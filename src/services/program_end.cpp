#include "services/program_end.h"

namespace zel {

void end_program(Context&, int exit_status) {
  throw ProgramEnd{exit_status};
}

}  // namespace zel
