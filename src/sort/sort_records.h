// The sort driver's records: SortControl, filled by the caller (SELECT ...
// SORTED BY, TALLY, BUILD KEY) before SORT, and read by the engine; and the
// sort under way with the engine's limits.
#pragma once

#include <array>

#include "ground/packed_text.h"
#include "sort/sort_engine.h"

namespace zel {

inline constexpr int kMaxSortKeys = 10;

struct SortControl {
  std::array<Word, kMaxSortKeys> key_offset{};     // word of the key in the record, 1-based
  std::array<Word, kMaxSortKeys> key_direction{};  // 1 ascending, 0 descending
  std::array<Word, kMaxSortKeys> key_type{};       // kSortKey...
  // Which word of its value each key is: 1 (or 0) the first, where a null
  // shows; 2.. the further words of a TEXT value, which are compared as
  // characters whatever they hold (the value's nullness was decided by its
  // first word).
  std::array<Word, kMaxSortKeys> key_value_word{};
  Word key_count = 0;
  Word max_key_count = kMaxSortKeys;
  Word record_length = 0;  // words per record when fixed_length
  Word total_words = 0;
  Word longest_record = 0;
  Word record_count = 0;
  Word records_delivered = 0;
  Word fixed_length = 1;
  // TALLY (mode 2): the tallied attribute's column in the row and its
  // words; each record is those words of a row.
  Word value_column = 0;
  Word value_words = 0;
  // BUILD KEY (mode 3): 1 when key_offset[0] is the column of a
  // variable-length attribute, whose key word is the first data word of the
  // value (the null marker when the value has no words); 0 when the key
  // word is the row's word at key_offset[0].
  Word pair_key_variable = 0;
};

struct SortState {
  SortControl control;
  SortEngine engine;
  Word mode = 0;      // of the last SORT
  SortLimits limits;  // tests lower them to take the external path
};

}  // namespace zel
