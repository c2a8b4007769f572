// The records of the session: the units in use and the constant vocabulary
// (command keywords, constant names, short words and type words), filled once
// at start-up and never changed afterwards.
#pragma once

#include <array>

#include "io/units.h"
#include "lexer/packed_text.h"

namespace zel {

struct SessionUnits {
  Word input_unit = kTerminalInputUnit;
  Word message_unit = kTerminalOutputUnit;
  Word report_unit = kTerminalOutputUnit;
  Word echo_at_start = 0;
  Word input_is_terminal = 1;
  Word output_is_terminal = 1;
  Word batch = 0;
};

// 84 command and option keywords in their fixed order (words longer than 8
// characters are held cut to 8).
struct KeywordTable {};
// 38 constant names (rule relation names, file names, activity words ...).
struct ConstantNames {};
// Short 4-character words (prompts, operators, menu codes, digits ...).
struct ShortWords {};
// The type words VEC, MAT, VAR, INT, REAL, DOUB, TEXT, IVEC ... DMAT.
struct TypeWords {};

}  // namespace zel
