// The condition table: the compiled form of a WHERE clause, and the one
// record through which a command tells the row search (ZLLOOK) which rows it
// wants. WHERE fills it from a clause; JOIN, INTERSECT, SUBTRACT, rule
// checking, CHANGE and HELP fill it directly; ZLLOOK evaluates it per row.
//
// Layout (484 words; the arrays are indexed by condition i = 1..10 at [i - 1]):
//   1        condition_count  n (0..10); 0 = every row qualifies; -1 = one
//                             condition that only feeds a key search, no test
//   2-11     connector(i)     "AND" or "OR" joining condition i to 1..i-1;
//                             connector(1) is always "AND"
//   12-21    column(i)        1-based word of the value (or of its offset word
//                             for a variable-length attribute); 0 = ROWS
//   22-31    length_word(i)   the attribute's PackedPair (chars or rows, words);
//                             words 0 = variable length
//   32-41    base_type(i)     "INT ", "REAL", "DOUB" or "TEXT" (element type);
//                             0 for ROWS, which compare as INT
//   42-51    op(i)            OperatorCode
//   52-61    value_start(i)   1-based index in value_pool of the first value;
//                             for EQA..LEA the column of the second attribute
//   62-71    value_count(i)   values in the list (1 for MIN/MAX, EXISTS, FAILS
//                             and attribute-to-attribute conditions)
//   72-81    shape_start(i)   1-based index in value_shapes of the first shape
//   82       search_key       key pointer driving the search; 0 = none
//   83       row_bound        highest row number that can qualify
//   84       row_limit        most rows the search delivers (LIMIT EQ n)
//   85-384   value_pool       the values, each in the stored form of its
//                             attribute, one after another
//   385-484  value_shapes     one PackedPair (chars or rows, words) per value
//
// The values of condition i are value_count(i) consecutive values from
// value_pool(value_start(i)); value k has the shape
// value_shapes(shape_start(i) + k - 1) and takes as many pool words as the LO
// half of that shape says. Conditions share neither pool words nor shapes.
// A command that reads a whole relation without a clause sets
// condition_count = 0 and row_limit = kNoRowLimit first.
#pragma once

#include <array>

#include "ground/packed_text.h"

namespace zel {

inline constexpr int kMaxConditions = 10;
inline constexpr int kValuePoolWords = 300;
inline constexpr int kValueShapeEntries = 100;
// "No bound" for row_bound and "no limit" for row_limit.
inline constexpr Word kNoRowLimit = 999999999;

inline constexpr Word kConnectorAnd = make_word("AND");
inline constexpr Word kConnectorOr = make_word("OR");

// The code of a comparison operator as stored in ConditionTable::op.
// Codes 10 and 11 belong to table entries that no input can match.
enum OperatorCode : Word {
  kOpFails = -1,  // FAILS: the value is null
  kOpNone = 0,    // LOCBOO: the word is no operator
  kOpExists = 1,  // EXISTS: the value is not null
  kOpEq = 2,      // EQ (with a list: equal to any value)
  kOpNe = 3,      // NE (with a list: equal to none)
  kOpGt = 4,      // GT
  kOpGe = 5,      // GE
  kOpLt = 6,      // LT
  kOpLe = 7,      // LE
  kOpEqs = 9,     // EQS (also CON...): the text contains the given text
  kOpEqa = 12,    // EQA: equal to another attribute of the same row
  kOpNea = 13,    // NEA
  kOpGta = 14,    // GTA
  kOpGea = 15,    // GEA
  kOpLta = 16,    // LTA
  kOpLea = 17,    // LEA
};
// Attribute-to-attribute codes are the plain codes plus this offset.
inline constexpr Word kAttributeOperatorOffset = 10;

struct ConditionTable {
  Word condition_count = 0;
  std::array<Word, kMaxConditions> connector{};
  std::array<Word, kMaxConditions> column{};
  std::array<Word, kMaxConditions> length_word{};
  std::array<Word, kMaxConditions> base_type{};
  std::array<Word, kMaxConditions> op{};
  std::array<Word, kMaxConditions> value_start{};
  std::array<Word, kMaxConditions> value_count{};
  std::array<Word, kMaxConditions> shape_start{};
  Word search_key = 0;
  Word row_bound = kNoRowLimit;
  Word row_limit = kNoRowLimit;
  std::array<Word, kValuePoolWords> value_pool{};
  std::array<Word, kValueShapeEntries> value_shapes{};
};
static_assert(sizeof(ConditionTable) == 484 * sizeof(Word));

// LOCBOO(WORD): the OperatorCode of an operator word. Only the first three
// characters of WORD count (the fourth is taken as a blank). They are matched
// against EXI EQ NE GT GE LT LE FAI EQS (two unmatchable entries) EQA NEA GTA
// GEA LTA LEA in this order; the first match gives its position, FAI gives
// kOpFails; CON gives kOpEqs; anything else kOpNone (0).
Word LOCBOO(Word word);

// Prepares the table for a search that tests nothing: condition_count 0 and
// no row limit (what every command reading a whole relation does first).
void clear_conditions(ConditionTable& table);

}  // namespace zel
