// Row search and comparison. ZLLOOK is the single row search of the system:
// every command that visits rows opens the relation with LOCREL (which resets
// the ScanState), fills the ConditionTable (usually through WHERE) and calls
// ZLLOOK until StorageStatus is not 0. Each call delivers the next row that
// satisfies the conditions. KOMPXX and its workers decide one comparison on
// stored values; LSTRNG is the substring search.
//
// Values are found in rows as ground/row_value.h lays them out; a value
// that does not lie wholly within its row reads as null. A value whose first
// word is the null marker "-0- " is null. A DOUBLE element (two words, see
// ground/row_value.h) compares in double precision.
#pragma once

#include <span>

#include "ground/packed_text.h"

namespace zel {

struct ConditionTable;
struct Context;

// Status ZLLOOK leaves when no further row qualifies.
inline constexpr Word kNoMoreRows = -1;
// Status ZLLOOK leaves when an interrupt ended the search (below).
inline constexpr Word kSearchInterrupted = -2;

// The tolerance setting of the TOLERANCE command: t (0 = exact) and whether
// t is a fraction of the compared value (PERCENT, t = r / 100).
struct Tolerance {
  float t = 0.0f;
  bool percent = false;
};
// The session's current tolerance setting.
Tolerance current_tolerance(const Context& ctx);

// SearchMode 2 (a key search WHERE chose): the first value of condition
// |condition_count| is looked up in the tree SearchKey names (BTLKI for an
// INT condition, BTLKR for REAL and DOUB, BTLKT for TEXT) and only the rows
// under that key word are read, each still tested against every condition;
// SearchMode 3 while the occurrence list is walked. A key word equal to the
// end word is never in a tree: such a search scans the relation (mode 0).
// A RowId of the tree that names a deleted row is passed over.
//
// ZLLOOK, copy form: finds the next qualifying row. StorageStatus 0: LENGTH =
// the row's length; WANTINDEX = 0 copies the row into ROW (at most ROW's
// size), WANTINDEX != 0 puts the BlockBuffer index of its first data word in
// ROW[0] instead. StorageStatus -1: no further row (also when a row bound or
// the row limit is reached); ROW and LENGTH are not meaningful. SLOT is the
// record slot GETDAT reads through. A storage fault (status above 1000) ends
// the search and is left in StorageStatus. Prints nothing, but that an
// interrupt (io/interrupts.h) pending before a row ends the search with
// StorageStatus -2: Ctrl-C with " -WARNING- COMMAND INTERRUPTED", an end
// request silently (it stays pending for the record reader).
void ZLLOOK(Context& ctx, std::span<Word> row, Word slot, Word want_index, Word& length);
// ZLLOOK, index form: ROW = the BlockBuffer index (1-based) of the row's
// first data word, valid until the next fetch through SLOT.
void ZLLOOK(Context& ctx, Word& row, Word slot, Word& length);

// Whether a row (its data words) satisfies the conditions of TABLE under
// TOLERANCE, ROWS conditions comparing ROWS_EXAMINED (the row's number in
// the search). The conditions combine strictly from left to right without
// precedence (A OR B AND C is (A or B) and C), and every one is evaluated.
// ZLLOOK applies it to every candidate row when condition_count is above 0.
bool row_satisfies_conditions(const ConditionTable& table, const Tolerance& tolerance,
                              Word rows_examined, std::span<const Word> row);

// KOMPXX(V1, V2, N, OP, RESULT, TYPE): sets RESULT to 1 when the stored value
// V1 OP the comparison value V2 holds, over N words; never clears it. FAILS
// holds only for a null V1, and nothing else holds for it; EXISTS holds for
// any other V1. TYPE is "INT ", "REAL", "DOUB" or "TEXT"; REAL and DOUB use
// TOLERANCE for EQ and NE (a zero Tolerance compares exactly; callers
// take the session's with current_tolerance). N is cut to the words both
// spans hold.
void KOMPXX(const Tolerance& tolerance, std::span<const Word> v1, std::span<const Word> v2, Word n,
            Word op, Word& result, Word type);

// The workers. N counts words (elements of two words for KMPARD). EQ holds
// when all elements are equal, NE when any differs; GT GE LT LE are decided
// by the first differing element (lexicographic), GE and LE holding when all
// are equal. Other operators leave RESULT unchanged.
void KMPARI(std::span<const Word> v1, std::span<const Word> v2, Word n, Word op, Word& result);
// REAL elements. With t != 0, EQ and NE use a band around each V2 element:
// [v - t, v + t], or with the percent flag [v - t|v|, v + t|v|], bounds
// included. GT GE LT LE ignore t (WHETOL moved the stored values already).
void KMPARR(const Tolerance& tolerance, std::span<const Word> v1, std::span<const Word> v2, Word n,
            Word op, Word& result);
// DOUBLE elements (N of them, two words each), in double precision.
void KMPARD(const Tolerance& tolerance, std::span<const Word> v1, std::span<const Word> v2, Word n,
            Word op, Word& result);
// Text of N words, compared word by word, character by character by unsigned
// code (blanks take part: AB sorts before ABC). Only EQ..LE are handled.
void KMPART(std::span<const Word> v1, std::span<const Word> v2, Word n, Word op, Word& result);

// LSTRNG(S, START, LEN, P, PSTART, PLEN): the first position in S, from
// START on, where the PLEN characters of P from PSTART occur entirely inside
// the window S(START .. START + LEN - 1); 0 when they do not.
Word LSTRNG(std::span<const Word> s, Word start, Word len, std::span<const Word> p, Word pstart,
            Word plen);

}  // namespace zel
