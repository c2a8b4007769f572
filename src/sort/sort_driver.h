// The sort driver: SORT collects the records of a command into the SortFile
// "SORTFIL.DAT" and puts them in the order of SortControl; GTSORT hands them
// back one at a time.
//
// Modes of SORT: 1 = the rows of the current search (SELECT ... SORTED BY),
// 2 = the tallied attribute's value of each row of the current search
// (TALLY), 3 = a 2-word record (key word, RowId) for every row of the
// current relation (BUILD KEY; the key word is the word at key_offset[0] of
// the row). The caller fills ctx.sort.control's keys first.
#pragma once

#include <span>

#include "ground/packed_text.h"

namespace zel {

struct Context;

inline constexpr Word kSortRowsMode = 1;
inline constexpr Word kSortTallyMode = 2;
inline constexpr Word kSortKeyPairsMode = 3;

// SORT(MODE, STATUS): STATUS = 0, or nonzero when the command must end (the
// message has been written).
void SORT(Context& ctx, Word mode, Word& status);
// GTSORT: RECORD = the next record in sorted order (valid until the next
// call); false after the last one, when the SortFile is closed and deleted
// (StorageStatus -1).
bool GTSORT(Context& ctx, std::span<const Word>& record);

}  // namespace zel
