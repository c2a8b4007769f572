// The zel program: one console session on standard input and output.
#include "io/console.h"
#include "session/main_routine.h"

int main() {
  return zel::run_console_session(zel::make_standard_console());
}
