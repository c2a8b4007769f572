/*
 * Builds and reads the packed length words of attribute types, and sorts type words by shape and
 * element. attribute_length_word picks HI and LO for each of the ten types and checks them through
 * packed, and words_in_row reads LO back. The is_* tests and TYPER classify type words into
 * scalars, vectors and matrices.
 */
#include "ground/data_type.h"

namespace zel {

namespace {

// A LO of 100000 or more would carry into HI and change the meaning of the
// word (a plain count of 100000 would read as a variable length).
constexpr long long kLargestLo = kPackedPairRadix - 1;

// Joins HI and LO as HI * 100000 + LO. It refuses a negative half, a LO of 100000 or more, and a
// sum above 2147483647, the largest Word; LENGTH is written only on success.
bool packed(long long hi, long long lo, Word& length) {
  if (hi < 0 || lo < 0 || lo > kLargestLo) return false;
  const long long word = hi * kPackedPairRadix + lo;
  if (word > 0x7FFFFFFFLL) return false;
  length = static_cast<Word>(word);
  return true;
}

}  // namespace

bool attribute_length_word(Word type, long long n, long long r, long long c, Word& length) {
  if (type == kTypeInteger || type == kTypeRealValue) return packed(0, n, length);
  if (type == kTypeDouble) return packed(0, 2 * n, length);
  // Text takes (n-1)/4+1 words, rounding up: 5 characters give 2 words and the word 500002. An n
  // of 0 gives LO 0, a variable length.
  if (type == kTypeTextValue) return packed(n, n == 0 ? 0 : (n - 1) / 4 + 1, length);
  if (type == kTypeIntVector || type == kTypeRealVector) return packed(r, r, length);
  if (type == kTypeDoubleVector) return packed(r, 2 * r, length);
  if (type == kTypeIntMatrix || type == kTypeRealMatrix) return packed(r, r * c, length);
  // A DOUBLE matrix takes two words per element: 2 rows by 5 columns gives 20 words, HI 2, word
  // 200020.
  if (type == kTypeDoubleMatrix) return packed(r, r * 2 * c, length);
  return false;
}

Word words_in_row(Word length) {
  Word hi = 0;
  Word lo = 0;
  ITOH(hi, lo, length);
  // LO 0 marks a variable-length value, for which the row keeps a single word.
  return lo == 0 ? 1 : lo;
}

bool is_text_type(Word type) {
  return type == kTypeTextValue;
}
bool is_integer_type(Word type) {
  return type == kTypeInteger || type == kTypeIntVector || type == kTypeIntMatrix;
}
bool is_double_type(Word type) {
  return type == kTypeDouble || type == kTypeDoubleVector || type == kTypeDoubleMatrix;
}
bool is_vector_type(Word type) {
  return type == kTypeIntVector || type == kTypeRealVector || type == kTypeDoubleVector;
}
bool is_matrix_type(Word type) {
  return type == kTypeIntMatrix || type == kTypeRealMatrix || type == kTypeDoubleMatrix;
}

void TYPER(Word type, Word& shape, Word& element) {
  if (type == kTypeInteger || type == kTypeRealValue || type == kTypeDouble ||
      type == kTypeTextValue) {
    shape = kBlankWord;
    element = type;
    return;
  }
  const bool vector =
      type == kTypeIntVector || type == kTypeRealVector || type == kTypeDoubleVector;
  shape = vector ? kShapeVector : kShapeMatrix;
  if (type == kTypeIntVector || type == kTypeIntMatrix) {
    element = kTypeInteger;
  } else if (type == kTypeRealVector || type == kTypeRealMatrix) {
    element = kTypeRealValue;
  } else if (type == kTypeDoubleVector || type == kTypeDoubleMatrix) {
    element = kTypeDouble;
  } else {
    element = kElementNone;
  }
}

}  // namespace zel
