// Unit numbers of the session and the routing of reads and writes to them:
// 5 and 6 are the console, 2, 10 and 11 sequential text files. Writes to a
// unit that is not connected are dropped; reads from one give end of file.
#pragma once

#include <string>
#include <string_view>

#include "io/platform.h"

namespace zel {

inline constexpr int kSchemaUnit = 2;
inline constexpr int kTerminalInputUnit = 5;
inline constexpr int kTerminalOutputUnit = 6;
inline constexpr int kInputFileUnit = 10;
inline constexpr int kOutputFileUnit = 11;

// Reads one line from UNIT; at the terminal PROMPT is shown first.
// False at end of input.
bool read_unit_line(Platform& platform, int unit, std::string_view prompt, std::string& line);
// Writes TEXT followed by a line end on UNIT. TEXT carries its own
// carriage-control column.
void write_unit_line(Platform& platform, int unit, std::string_view text);
// Writes TEXT without a line end (prompts).
void write_unit_text(Platform& platform, int unit, std::string_view text);

}  // namespace zel
