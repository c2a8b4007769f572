// The records of report output: the layout of the report being written
// (SelectLayout) with the WIDTH and LINES settings, which SPOUT and every
// command that writes a report share.
#pragma once

#include <array>

#include "ground/packed_text.h"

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

struct ReportState {
  SelectLayout layout;
};

}  // namespace zel
