// The sort driver's records: SortControl, filled by the caller (SELECT ...
// SORTED BY, TALLY, BUILD KEY) before SORT, and read by the engine.
#pragma once

#include <array>

#include "ground/packed_text.h"

namespace zel {

inline constexpr int kMaxSortKeys = 10;

// Key types of SortControl.
inline constexpr Word kSortKeyInteger = 1;
inline constexpr Word kSortKeyReal = 2;
inline constexpr Word kSortKeyDouble = 3;
inline constexpr Word kSortKeyText = 4;

struct SortControl {
  std::array<Word, kMaxSortKeys> key_offset{};     // word of the key in the record, 1-based
  std::array<Word, kMaxSortKeys> key_direction{};  // 1 ascending, 0 descending
  std::array<Word, kMaxSortKeys> key_type{};       // kSortKey...
  Word key_count = 0;
  Word max_key_count = kMaxSortKeys;
  Word record_length = 0;  // words per record when fixed_length
  Word total_words = 0;
  Word longest_record = 0;
  Word record_count = 0;
  Word records_delivered = 0;
  Word fixed_length = 1;
};

struct SortState {
  SortControl control;
};

}  // namespace zel
