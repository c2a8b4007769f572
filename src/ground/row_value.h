// Values in the data words of a row, as LOAD lays them down and the row
// search, SELECT and the commands that change rows read them.
//
// The data words begin with the fixed part (the relation's row length W):
// an attribute with column c and a length word whose LO is above 0 occupies
// words c .. c + LO - 1. A variable-length attribute (LO = 0) occupies the
// one word c, which holds the position P (1-based, within the data words) of
// its value in the variable part behind the fixed part:
//   P          N, the number of data words of the value
//   P + 1      its HI: characters of a text, rows of a matrix, 1 for a list
//   P + 2 ..   the N data words
// The variable values follow one another in the order of the attributes.
//
// One rule for damaged rows: a value any word of which (its header
// included) would lie outside the row is not present, and nothing outside
// the row is ever read or written.
#pragma once

#include <cstdint>
#include <span>

#include "ground/packed_text.h"

namespace zel {

// The two header words before the data of a variable value.
inline constexpr Word kVariableHeaderWords = 2;

// A value located in a row: its data words and its HI (characters or rows;
// for a fixed-length value the HI of the length word). WORDS lies within
// the row; when PRESENT is false WORDS is empty and HI 0.
struct RowValue {
  std::span<const Word> words;
  Word hi = 0;
  bool present = false;
};

// The value of an attribute with COLUMN and LENGTH_WORD in ROW.
RowValue locate_row_value(std::span<const Word> row, Word column, Word length_word);
// The value of a variable-length attribute with COLUMN in ROW.
RowValue locate_variable_value(std::span<const Word> row, Word column);

// Builds the variable part of a row in ROW (the row buffer), behind a fixed
// part of FIXED_WORDS words. Each value goes behind its two header words, in
// the order the values are added; its column in the fixed part points at
// its header.
class VariablePartWriter {
 public:
  VariablePartWriter(std::span<Word> row, Word fixed_words);

  // Words of the row in use before the data of the next value: the fixed
  // part, the values added so far and the next value's header.
  Word words_used_before_data() const;
  // Where the data of the next value go: the words after its header, to the
  // end of the row; empty when the header itself would not fit.
  std::span<Word> next_data() const;
  // Completes the next value, whose WORDS data words have been written into
  // next_data(): writes its header (WORDS, HI) and points COLUMN at it.
  // False, with nothing written, when COLUMN, the header or the data would
  // lie outside the row.
  [[nodiscard]] bool finish_value(Word column, Word words, Word hi);
  // Adds a value whose data are DATA (copied behind the header).
  [[nodiscard]] bool append_value(Word column, std::span<const Word> data, Word hi);
  // The row's length so far: the fixed part and every value added.
  Word row_length() const { return static_cast<Word>(next_free_word_ - 1); }

 private:
  std::span<Word> row_;
  std::int64_t next_free_word_;  // 1-based position of the next header
};

// A DOUBLE element is two words: its value as a 32-bit single in the first,
// 0 in the second (the form LOAD stores); it is read in double precision.
double double_element_value(Word first_word);
// Stores VALUE in that form into the first two words of TWO_WORDS (nothing
// when it has fewer).
void store_double_element(std::span<Word> two_words, double value);

}  // namespace zel
