// The records of retrieval: the row search cursor (ScanState, row_search.h),
// the compiled WHERE clause (ConditionTable, condition_table.h) and the
// report layout with the WIDTH and LINES settings.
#pragma once

#include <array>

#include "lexer/packed_text.h"
#include "query/condition_table.h"
#include "query/row_search.h"

namespace zel {

inline constexpr int kMaxColumns = 20;
inline constexpr int kLayoutLineWords = 38;  // 152 characters

// The report layout (a 380-word record in the original layout; here one
// field per part). Arrays are indexed by column k = 1..20 at [k - 1].
struct SelectLayout {
  std::array<Word, kMaxColumns> column_start{};
  std::array<Word, kMaxColumns> element_width{};
  std::array<Word, kMaxColumns> next_element{};
  std::array<Word, kMaxColumns> column_width{};
  std::array<Word, kMaxColumns> paragraph_width{};
  std::array<Word, kMaxColumns> column_type{};
  std::array<Word, kMaxColumns> element_count{};
  std::array<Word, kMaxColumns> row_count{};
  std::array<Word, kMaxColumns> col_count{};
  std::array<Word, kMaxColumns> attribute_column{};
  std::array<Word, kMaxColumns> element_choice{};
  std::array<Word, kLayoutLineWords> header_line1{};
  std::array<Word, kLayoutLineWords> header_line2{};
  std::array<Word, kLayoutLineWords> output_line{};
  Word line_width = 0;
  Word page_length = 0;
  Word column_count = 0;
  Word width_setting = 0;  // WIDTH; 0 = not set
  Word lines_setting = 0;  // LINES; 0 = not set
  std::array<Word, kMaxColumns> variable_length{};
  // LineWritten: 1 when the last SPOUT wrote a line.
  Word line_written = 0;
};

}  // namespace zel
