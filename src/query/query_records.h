// The records of retrieval: the row search cursor, the compiled WHERE clause
// and the report layout with the WIDTH and LINES settings.
#pragma once

#include <array>

#include "lexer/packed_text.h"

namespace zel {

// The row search cursor.
struct ScanState {};

// The compiled WHERE clause (484 words with its value pool and shapes).
struct ConditionTable {};

// The report layout; holds the WIDTH and LINES settings (0 = not set) and the
// OutputLine that TITLE and DATE build.
struct SelectLayout {
  Word width_setting = 0;
  Word lines_setting = 0;
};

}  // namespace zel
