// The WHERE compiler: turns the WHERE clause at the end of the current input
// record into the ConditionTable that ZLLOOK evaluates. It finds each
// attribute in the open relation, converts every comparison value to the
// attribute's stored form, computes MIN and MAX before any row is searched,
// chooses whether a B-tree key can drive the search, and moves REAL and
// DOUBLE comparison values by the tolerance setting.
//
// Grammar (items of the current record; LIMIT and ROWS may be abbreviated to
// three characters, AND and OR are exact, operators count by their first
// three characters):
//   clause    WHERE condition { (AND | OR) condition }
//   condition attribute (EQ|NE|GT|GE|LT|LE) value { value }   lists: EQ, NE
//           | attribute EQS text { text }                      (or CON...)
//           | attribute (EQ|..|LE) (MIN|MAX)                   INT, REAL, DOUB
//           | attribute (EXISTS|FAILS)
//           | attribute (EQA|NEA|GTA|GEA|LTA|LEA) attribute
//           | ROWS op integer { integer }
//           | LIMIT EQ n                        takes no condition number
// A value list ends at AND, OR or LIMIT, or at the end of the record.
// Conditions combine strictly left to right, without precedence.
#pragma once

#include <span>

#include "access/row_search.h"
#include "ground/packed_text.h"

namespace zel {

struct Context;
struct SchemaAttribute;

// Status WHERE leaves after a faulty clause; the caller then does not search.
inline constexpr Word kWhereFault = 4;
// Status MINMAX leaves when the attribute holds no non-null value.
inline constexpr Word kNoMinMaxValue = 44;

// WHERE(I): compiles items I+1 .. last of the current record (I is the item
// of the WHERE keyword; it is advanced while parsing) into the
// ConditionTable, for the relation opened with LOCREL. Success: StorageStatus
// 0 and SearchMode 0 or 2 (a key search: the last condition is joined by
// AND, is EQ with one value, and its attribute has a key whose order the
// lookup of its element type follows; the keys of INT vectors and matrices,
// ordered as reals, are not searched). Fault: the message and the line
// naming the condition are written on the message unit, StorageStatus = 4.
// A MIN or MAX condition searches the relation and reopens it with LOCREL.
void WHERE(Context& ctx, Word& item);

// MINMAX(ATTRIBUTE, RESULT, WHICH): the smallest ("MIN") or largest ("MAX")
// non-null value of ATTRIBUTE (of the open relation's schema), over all rows
// of the open relation. A keyed attribute takes it from its tree (the
// first or last key that still has a row; a DOUBLE's whole value from that
// row); it searches the rows from the current ScanState instead when the
// tree holds no live key, or when a value equal to the end word (never
// entered in a tree) could lie beyond the key found. RESULT (2 words) = the
// value's first two words; StorageStatus 0, or 44 and RESULT = the null
// marker when no row holds a non-null value.
void MINMAX(Context& ctx, const SchemaAttribute& attribute, std::span<Word> result, Word which);

// WHETOL: applies the tolerance setting to the compiled ConditionTable: no
// key search when the last condition is REAL or DOUB, and the values of
// every REAL or DOUB condition with GT, GE, LT or LE moved by TOLER/TOLED.
// Nothing happens when the tolerance is 0.
void WHETOL(Context& ctx);

// TOLER(TOLERANCE, OP, V, N): moves the N REAL elements of V (pool words holding IEEE
// singles) so that a comparison with OP tolerates t: GT and GE values move
// down, LT and LE values up, by t, or by t times the element's magnitude
// with the percent flag. Other operators leave V unchanged.
void TOLER(const Tolerance& tolerance, Word op, std::span<Word> v, Word n);
// TOLED(TOLERANCE, OP, V, N): the same for N DOUBLE elements of two words, computed in
// double precision and stored back in the DOUBLE element form.
void TOLED(const Tolerance& tolerance, Word op, std::span<Word> v, Word n);

}  // namespace zel
