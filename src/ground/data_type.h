// DataType: the type word of an attribute and its packed length word, the
// shapes the types give a value, and the length arithmetic that DEFINE,
// LOAD, the row search and the formatter share.
//
// Type words: INT, REAL, DOUB, TEXT; the vectors IVEC, RVEC, DVEC; the
// matrices IMAT, RMAT, DMAT. A DOUBLE element takes two words.
//
// Length word (PackedPair HI * 100000 + LO): LO = words of the value in a row
// (0 = variable length), HI = characters of a TEXT, elements of a vector,
// rows of a matrix; a plain count for INT, REAL (n) and DOUB (2n). INT/REAL
// 1, DOUB 2, TEXT*10 1000003, DMAT 3 by 4 300024.
#pragma once

#include "ground/packed_text.h"

namespace zel {

inline constexpr Word kTypeInteger = make_word("INT ");
inline constexpr Word kTypeRealValue = make_word("REAL");
inline constexpr Word kTypeDouble = make_word("DOUB");
inline constexpr Word kTypeTextValue = make_word("TEXT");
inline constexpr Word kTypeIntVector = make_word("IVEC");
inline constexpr Word kTypeRealVector = make_word("RVEC");
inline constexpr Word kTypeDoubleVector = make_word("DVEC");
inline constexpr Word kTypeIntMatrix = make_word("IMAT");
inline constexpr Word kTypeRealMatrix = make_word("RMAT");
inline constexpr Word kTypeDoubleMatrix = make_word("DMAT");

// The shape words TYPER gives vectors and matrices, and the element word of
// a type that is none of the ten.
inline constexpr Word kShapeVector = make_word("VEC ");
inline constexpr Word kShapeMatrix = make_word("MAT ");
inline constexpr Word kElementNone = make_word("NONE");

// The longest value (and row) in words.
inline constexpr Word kMaxRowWords = 1021;

// The shapes of the DataType words.
bool is_text_type(Word type);
bool is_integer_type(Word type);  // INT, IVEC, IMAT
bool is_double_type(Word type);   // DOUB, DVEC, DMAT (two words an element)
bool is_vector_type(Word type);
bool is_matrix_type(Word type);

// TYPER: SHAPE blank and ELEMENT = TYPE for "INT ", "REAL", "DOUB", "TEXT";
// SHAPE "VEC " for IVEC, RVEC, DVEC and "MAT " for IMAT, RMAT, DMAT with
// ELEMENT "INT ", "REAL" or "DOUB"; any other word gives "MAT " and "NONE".
void TYPER(Word type, Word& shape, Word& element);

// The length word of an attribute of TYPE given n (the length item, 0 for
// VAR), r rows and c columns as DEFINE reads them. False when the length
// cannot be held in a length word (a LO above 99999 would read back as a
// different HI, a HI too large overflows the word); LENGTH is then unchanged.
[[nodiscard]] bool attribute_length_word(Word type, long long n, long long r, long long c,
                                         Word& length);

// Words an attribute takes in the fixed part of a row: the LO half of its
// length word, or 1 (the pointer to its value) when LO is 0.
Word words_in_row(Word length);

}  // namespace zel
