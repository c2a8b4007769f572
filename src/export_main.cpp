// The zel-export program: a database written out to SQLite or CSV; see
// export/export_command_line.h.
#include <string_view>
#include <vector>

#include "export/export_command_line.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return zel::run_export_program(args);
}
