// The records of retrieval: the row search cursor, the compiled WHERE clause
// and the report layout with the WIDTH and LINES settings.
#pragma once

#include <array>

#include "lexer/packed_text.h"

namespace zel {

// The row search cursor (8 words).
struct ScanState {
  Word rows_examined = 0;
  Word rows_returned = 0;
  Word current_row_id = 0;
  Word next_row_id = 0;
  Word search_mode = 0;  // 0 sequential, 1 sort file, 2 key requested, 3 key under way
  Word occurrence_position = 0;
  Word spare7 = make_word("-0- ");
  Word spare8 = 0;
};

// The compiled WHERE clause (484 words with its value pool and shapes).
struct ConditionTable {};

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
