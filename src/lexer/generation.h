// The generation options, expanded while a record is read:
//   *N   the next N items are copied from the same positions of the previous
//        record ("*" alone is *1), ** copies all its remaining items;
//   *=N  the last item is repeated N times, each time adding the optional
//        increment (*=N+D, *=N-D);
//   *+N  (first item only) a generation record: the items after it give one
//        increment for each item of the previous record (LXGENS), and the next
//        N records (LXGENR) are the previous record plus 1, 2, ... N times the
//        increments.
// An integer made by an increment must stay a Word: one that would leave
// the range is the fault kFaultGenerationRange, never a wrapped value.
// Each routine returns 0 or a fault code of the record scanner.
#pragma once

#include "lexer/lexer_records.h"

namespace zel {

struct LexerState;
struct Platform;

inline constexpr Word kFaultCopyPastPrevious = 1;
inline constexpr Word kFaultCopyNothing = 2;
inline constexpr Word kFaultRepeatFirst = 4;
inline constexpr Word kFaultGenerateNotFirst = 5;
inline constexpr Word kFaultRepeatCount = 6;
inline constexpr Word kFaultRepeatType = 8;
inline constexpr Word kFaultGenerationCount = 21;
inline constexpr Word kFaultGenerationType = 22;
inline constexpr Word kFaultGenerationItem = 25;
inline constexpr Word kFaultGenerationRange = 26;

// *N or ** in an ordinary record: copies items of the previous record.
[[nodiscard]] Word expand_copy_option(LexerState& lexer, const ItemScanState& item);
// *=N in an ordinary record: repeats the last item.
[[nodiscard]] Word expand_repeat_option(LexerState& lexer, const ItemScanState& item);

// Starts reading a generation record that asks for RECORDS records; all
// increments are 0.
void start_generation_record(LexerState& lexer, Word records);
// LXGENS: takes one item of a generation record as the increment(s) of the
// next item(s) of the previous record.
[[nodiscard]] Word LXGENS(LexerState& lexer, const ItemScanState& item);
// Whether every integer the generation record read would make stays a
// Word: 0, or kFaultGenerationRange when the last record generated would
// leave the range (the record is then a fault and nothing is generated).
[[nodiscard]] Word check_generation_range(const LexerState& lexer);
// Ends a generation record that was read without fault: the current record
// becomes the previous record and the requested records are pending. False
// when it asks for no record at all.
bool finish_generation_record(LexerState& lexer);
// Drops a generation record that had a fault: nothing is generated.
void cancel_generation(LexerState& lexer);

// LXGENR: the next generated record, made in place in the ItemTable.
void LXGENR(LexerState& lexer);

}  // namespace zel
