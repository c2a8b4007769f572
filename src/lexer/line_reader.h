// The line reader: supplies the lexer with input lines of at most 80
// characters, from the input unit (after the prompt at the terminal) or from a
// packed text, and runs the operating-system escape.
//
// A line read from the input unit is echoed when the echo is on; a carriage
// return before its end is dropped; beyond 80 characters it is cut with a
// warning; trailing blanks are dropped and an all-blank line has length 1.
#pragma once

#include <span>
#include <string_view>

#include "lexer/lexer_records.h"

namespace zel {

struct LexerState;
struct Platform;

// Where the next line goes in the record being read: a line that starts a new
// record may be an operating-system escape; any other line is data.
enum class LinePlace { kStartsRecord, kContinuesRecord };

// LXLINE: the next line in LINE. When characters 1..LINE.used were used by the
// previous record the rest is shifted to the front instead of reading.
// Otherwise the line counter goes up and a line is read: with NTEXT = 0 from
// the input unit, else characters (n-1)*80+1 .. min(n*80, NTEXT) of TEXT.
// False at the end of the input (the end-of-file flag of the ItemTable is set
// when the input unit ended).
[[nodiscard]] bool LXLINE(LexerState& lexer, Platform& platform, std::span<const Word> text,
                          int ntext, InputLine& line, LinePlace place);

// usrcmd: hands COMMAND_LINE to the operating system's command processor,
// after flushing the console so the outputs keep their order.
void usrcmd(Platform& platform, std::string_view command_line);

}  // namespace zel
