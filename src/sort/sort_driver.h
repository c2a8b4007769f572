// The sort driver: SORT collects the records of a command into the sort
// engine (sort_engine.h: the SortFile "SORTFIL.DAT" and the scratch files
// "ZZ98" and "ZZ99") and puts them in the order of SortControl; GTSORT hands
// them back one at a time.
//
// Modes of SORT and the record each row gives:
//   1  the rows of the current search (SELECT ... SORTED BY): the row's
//      data words, whole
//   2  the tallied values of the current search (TALLY): the value_words
//      words from value_column of each row (a value outside a damaged row
//      reads as null: "-0- " then blanks)
//   3  every live row of the current relation (set by LOCREL), walked along
//      its chain (BUILD KEY): a 2-word record (key word, RowId). The key
//      word is the row's word at key_offset[0], or with pair_key_variable
//      the first data word of the variable-length value whose position
//      that word holds; a word beyond the row, or a value with no words,
//      gives the null marker "-0- ". The sort is on word 1 with
//      key_direction[0] and key_type[0]; nulls come first ascending.
// Modes 1 and 2 read the search through ZLLOOK from where QUERY left it.
//
// The caller fills ctx.sort.control's keys first (key_count, key_offset,
// key_direction, key_type, key_value_word; value_column and value_words for
// mode 2; pair_key_variable for mode 3).
#pragma once

#include <span>
#include <vector>

#include "ground/packed_text.h"
#include "sort/sort_records.h"

namespace zel {

struct Context;

inline constexpr Word kSortRowsMode = 1;
inline constexpr Word kSortTallyMode = 2;
inline constexpr Word kSortKeyPairsMode = 3;

// SORT(MODE, STATUS): STATUS = 0, or nonzero when the command must end, its
// message written here:
//   the SortFile cannot be made: " ERROR FROM SORT ROUTINE OPENING
//     SORTFIL.DAT" (modes 1 and 2) or " ERROR -- COULD NOT OPEN SORTFIL.DAT"
//     (mode 3); STATUS = the system's error number
//   a read or write fault of the sort's files: " -ERROR- SORT I/O"
//   the search was interrupted (ZLLOOK has said so) or met a storage fault
//     (left in StorageStatus): nothing more is written
// No record at all: " -WARNING- NO ROWS AVAILABLE TO SORT", STATUS 0, and
// GTSORT ends at once. On success SortControl's counts describe the
// records. Every file of the sort is gone whenever STATUS is nonzero.
void SORT(Context& ctx, Word mode, Word& status);
// SWCON: puts the records given to the engine in order: in memory when
// they fit, else through sorted runs and merges (sort_engine.h). False
// after a read or write fault of the sort's files, " -ERROR- SORT I/O"
// written.
bool SWCON(Context& ctx);
// GTSORT: RECORD = the next record in sorted order (valid until the next
// call), StorageStatus 0; false after the last one, when every file of the
// sort is deleted and StorageStatus is -1. A read fault of the merge ends
// the records early with " -ERROR- SORT I/O". In modes 1 and 2 an
// interrupt ends them too, as it ends the row search (StorageStatus -2,
// Ctrl-C with " -WARNING- COMMAND INTERRUPTED").
bool GTSORT(Context& ctx, std::span<const Word>& record);
// The engine's keys for SortControl in MODE (in mode 3 the one key at word
// 1 of the pair); compare_sort_records compares records by them.
std::vector<SortKey> sort_keys_of(const SortControl& control, Word mode);
// Ends the sort under way, deleting its files; for a caller that stops
// before GTSORT has delivered every record. Nothing when none is open.
void release_sort(Context& ctx);

}  // namespace zel
