// PackedPair and RowId. A PackedPair holds two counts in one word as
// HI * 100000 + LO. A RowId is the PackedPair of the word (HI, 1..1023) and
// the record (LO, 1..99999) of the DataFile where a row starts; 0 names no
// row. The first row of a new database starts at word 20 of record 1:
// RowId 2000001.
//
// A stored row at word H of record R lies wholly in that record:
//   H        link: the RowId of the next row of its relation (negative when
//            the row is deleted)
//   H + 1    L, the number of data words
//   H + 2 .. the L data words
// So a row can start at word 1023 at the latest: its link and its length
// word must both lie in the record.
#pragma once

#include <cstdint>

#include "ground/packed_text.h"

namespace zel {

// Words of a record of the CatalogFile and the DataFile.
inline constexpr int kWordsPerRecord = 1024;
// The last word of a record at which a row can start.
inline constexpr Word kLastRowStartWord = kWordsPerRecord - 1;

// The halves of a PackedPair, split as ITOH splits it: HI = P / 100000
// (toward zero), LO the rest, so the halves of a negative pair are never
// positive (-100000 splits into HI -1 and LO 0).
constexpr Word packed_hi(Word packed) {
  return packed / kPackedPairRadix;
}
constexpr Word packed_lo(Word packed) {
  return packed % kPackedPairRadix;
}
// HI * 100000 + LO, wrapped into a Word as HTOI wraps it.
constexpr Word make_packed_pair(Word hi, Word lo) {
  return static_cast<Word>(static_cast<std::int64_t>(hi) * kPackedPairRadix + lo);
}

// The record and the word of a RowId, and the RowId of a word and record.
constexpr Word row_record(Word row_id) {
  return packed_lo(row_id);
}
constexpr Word row_word(Word row_id) {
  return packed_hi(row_id);
}
constexpr Word make_row_id(Word word, Word record) {
  return make_packed_pair(word, record);
}

// Whether ROW_ID can name a row stored in a DataFile whose fill record is
// FILL_RECORD: a record from 1 to the fill record, and a word at which a row
// can start (1..1023). The row routines read nothing for any other RowId.
constexpr bool names_stored_row(Word row_id, Word fill_record) {
  const Word record = row_record(row_id);
  const Word word = row_word(row_id);
  return record >= 1 && record <= fill_record && word >= 1 && word <= kLastRowStartWord;
}

}  // namespace zel
