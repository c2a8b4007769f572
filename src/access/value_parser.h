// Value parsing: turns the items of the current record, from a given item on,
// into the stored form of one attribute value of any DataType. LOAD uses it
// for every value of a row; WHERE clauses and CHANGE use it for their
// comparison and replacement values.
//
// Stored forms: INT one Word; REAL one 32-bit IEEE single; DOUBLE two words,
// the value as a single and a zero word (numbers arrive from the lexer as
// singles); TEXT packed 4 characters to a word, blank-padded; vectors and
// matrices their elements in order, matrices column after column. The null
// item "-0-" stores the word "-0- " followed by blank words.
//
// Input forms: a fixed vector or matrix as its values, or "(" values ")"; a
// variable list only as "(" values ")"; a matrix "(" then "(" column ")" per
// column, then ")". REAL and DOUBLE elements need real items (3.0, not 3),
// INT elements integer items.
#pragma once

#include <span>

#include "ground/packed_text.h"

namespace zel {

struct Context;

// PARVAL error codes.
inline constexpr Word kValueOk = 0;
inline constexpr Word kValueTypeMismatch = 1;
inline constexpr Word kValueWrongLength = 2;  // also a row that would grow too long
inline constexpr Word kValueParenMismatch = 3;

// PARVAL: parses one value starting at item ITEM of the current record into
// VALUE.
//   ITEM   in: first item of the value; on success advanced past the value.
//   VALUE  receives the value words; nothing is written past its end, and
//          nothing at all when the value is refused.
//   TYPE   the attribute's DataType word.
//   WORDS  in: words per value (LO of the length word, 0 = variable);
//          out: the words stored.
//   HI     in: HI of the length word (characters for TEXT, rows for vectors
//          and matrices, 0 = variable); out for a variable value: the
//          characters, rows or 1 as stored in the variable-part header.
//   USED   words of the row in use before a variable value (0 for a fixed
//          value): a value that would end past word 1021 of the row is
//          refused, counting the words it really takes (two per DOUBLE).
//   ERROR  kValueOk, or the fault, reported by one message line:
//          type mismatch, wrong length (or row too long), paren mismatch.
void PARVAL(Context& ctx, Word& item, std::span<Word> value, Word type, Word& words, Word& hi,
            Word used, Word& error);

}  // namespace zel
