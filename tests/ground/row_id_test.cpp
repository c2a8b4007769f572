#include "ground/row_id.h"

#include <gtest/gtest.h>

#include <limits>

namespace zel {
namespace {

TEST(RowId, SplitsIntoWordAndRecord) {
  struct Case {
    Word row_id;
    Word word, record;
  } cases[] = {
      {2000001, 20, 1},  // the first row of a new database
      {2500001, 25, 1},  // the next one after a row of 3 data words
      {100002, 1, 2},    // word 1 of a fresh record
      {102399999, 1023, 99999},
      {0, 0, 0},            // no row
      {-100000, -1, 0},     // the link of a deleted last row: no record
      {-2500001, -25, -1},  // a deleted row's link
      {std::numeric_limits<Word>::max(), 21474, 83647},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(row_word(c.row_id), c.word) << c.row_id;
    EXPECT_EQ(row_record(c.row_id), c.record) << c.row_id;
    EXPECT_EQ(make_row_id(c.word, c.record), c.row_id) << c.row_id;
  }
}

TEST(RowId, PackedPairsAgreeWithItohAndHtoi) {
  // Every way of splitting and joining a pair gives the same halves, the
  // negative and the out-of-range pairs included.
  for (Word packed : {0, 1, 99999, 100000, 1200345, 300024, -1, -99999, -100000, -1200345,
                      std::numeric_limits<Word>::max(), std::numeric_limits<Word>::min()}) {
    Word hi = 0, lo = 0;
    ITOH(hi, lo, packed);
    EXPECT_EQ(packed_hi(packed), hi) << packed;
    EXPECT_EQ(packed_lo(packed), lo) << packed;
    EXPECT_EQ(make_packed_pair(hi, lo), packed) << packed;
  }
  // A pair too large for a word wraps as HTOI wraps it.
  Word wrapped = 0;
  HTOI(21475, 0, wrapped);
  EXPECT_EQ(make_packed_pair(21475, 0), wrapped);
  EXPECT_LT(wrapped, 0);
}

TEST(RowId, NamesAStoredRowOnlyWhereARowCanStart) {
  struct Case {
    Word row_id;
    Word fill_record;
    bool names_row;
  } cases[] = {
      {2000001, 1, true},
      {100003, 3, true},      // word 1 of the fill record
      {102300003, 3, true},   // word 1023: link and length still in the record
      {102400003, 3, false},  // word 1024: its length word would lie beyond
      {300003, 2, false},     // a record beyond the fill record
      {2000000, 3, false},    // record 0
      {3, 3, false},          // word 0
      {0, 3, false},
      {-2000001, 3, false},  // a deleted row's link names no row to read
      {-100000, 3, false},
      {2000001, 0, false},  // an empty file holds no row
      {std::numeric_limits<Word>::max(), 99999, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(names_stored_row(c.row_id, c.fill_record), c.names_row)
        << c.row_id << " in " << c.fill_record << " records";
  }
}

}  // namespace
}  // namespace zel
