#include "io/units.h"

#include <array>
#include <cstring>
#include <string>

namespace zel {

bool read_unit_line(Platform& platform, int unit, std::string_view prompt, std::string& line) {
  if (unit == kTerminalInputUnit) return platform.console->read_line(prompt, line);
  return platform.text_units.read_line(unit, line);
}

void write_unit_text(Platform& platform, int unit, std::string_view text) {
  if (unit == kTerminalOutputUnit || unit == kTerminalInputUnit) {
    platform.console->write(text);
  } else {
    platform.text_units.write(unit, text);
  }
}

void write_unit_line(Platform& platform, int unit, std::string_view text) {
  // The line and its newline go out in one write; a report line is short
  // enough to be put together on the stack.
  std::array<char, 512> local;
  if (text.size() < local.size()) {
    std::memcpy(local.data(), text.data(), text.size());
    local[text.size()] = '\n';
    write_unit_text(platform, unit, std::string_view(local.data(), text.size() + 1));
    return;
  }
  std::string line(text);
  line.push_back('\n');
  write_unit_text(platform, unit, line);
}

}  // namespace zel
