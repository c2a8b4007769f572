// The zel program: one console session on standard input and output, or a
// script in batch (zel -b); see session/command_line.h.
#include <string_view>
#include <vector>

#include "session/command_line.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return zel::run_zel_program(args);
}
