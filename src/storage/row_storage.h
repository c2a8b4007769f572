// Row storage in the DataFile. The rows of all relations are appended one
// after another; each row links to the next row of its relation, so a
// relation is a chain from its first to its last RowId (RelationEntry).
// Rows never move and their space is never reused until RELOAD rewrites the
// file, so a RowId stays valid for the life of the database.
//
// RowId: the PackedPair HI x 100000 + LO, LO the record (1..99999) and HI
// the word (1..1023) of that record where the row starts; 0 = no row. The
// first row of a new database starts at word 20 of record 1: 2000001.
//
// A stored row at word H of record R (all its words lie in one record):
//   H          link: RowId of the next row of the relation, 0 for the last;
//              negative when deleted (its absolute value is the old link; a
//              deleted last row holds -100000)
//   H+1        L, the number of data words
//   H+2 ..     the L data words
// So L + 2 <= 1024 in a fresh record and L + 2 <= 1005 in record 1. Links
// always lead forward (to a later word or a later record), which is what
// keeps a walk finite on a damaged file.
//
// Records pass through three slots: slot J (1..3) is block J of the
// BlockBuffer, one record of 1024 words; DataFileState says which record
// each slot holds and whether it was changed. A routine uses the slot that
// already holds the record it needs, otherwise slot J (passed by the
// caller): a changed record there is written back first, then the needed
// record is read into it.
//
// StorageStatus after a failure (a success leaves it untouched; a routine
// stops at its first failure and leaves that step's code):
//   1001  no room in the BlockBuffer for the slot
//   1002  PUTDAT length differs from the stored one; a RowId or row length
//         that cannot name a row (nothing is read or written)
//   1005  ADDDAT would need record 100000, which a RowId cannot name;
//         nothing is stored
//   2200 + s  the DataFile read or write failed with I/O status s; the
//         operation stops and what was in memory stays there
#pragma once

#include <span>

#include "ground/packed_text.h"
#include "storage/storage_result.h"

namespace zel {

struct StorageState;

inline constexpr Word kFirstRowId = 2000001;
inline constexpr Word kDeletedLastRowLink = -100000;
inline constexpr Word kMaxDataRecord = 99999;
inline constexpr Word kRecordLimitStatus = 1005;

// ADDDAT: appends a row of L words (DATA(1..L)) and links it behind ID (the
// relation's last RowId, 0 when it has none), keeping the sign of that link
// so a deleted tail stays deleted. ID becomes the new RowId. The fill record
// and next free word of DataFileState advance; the database is marked
// changed. The row is stored before the old tail is linked to it: on any
// failure ID is left as it was and no link leads to a row that is not there
// (a row stored whose tail could not be linked is unreachable, nothing more):
// StorageStatus holds the code of the step that failed, the row's record
// (1001, 2200 + s) or the tail's, or 1002/1005 before anything is touched.
// When the row starts a new record while SLOT holds the fill record with
// the tail in it (a LOAD crossing a record boundary), the new record is
// created, the tail's record written once with its link, and the slot goes
// on as the new record: nothing is read back, and the file's words are
// those of the longer way round.
void ADDDAT(StorageState& storage, int slot, Word& id, std::span<const Word> data, Word length);
// GETDAT: reads the first live row at or after ID along the chain. Out: ID =
// the link of the row read (0 when it was the last), KQ = the BlockBuffer
// index of its first data word, L = its length. Deleted rows are passed
// over; each one passed sets ScanState::current_row_id to its link. When
// nothing live is left ID is negative and KQ, L describe a deleted row that
// must not be used; so it is when a record cannot be had (StorageStatus
// 2200 + s, or 1001 when no slot can hold it). A live row whose link leads
// backwards or beyond the file is returned as the last one. An ID that names
// no row (beyond the fill record, or not a RowId at all) gives ID = 0, L = 0
// without reading and leaves StorageStatus untouched. KQ always lies in the
// BlockBuffer and KQ .. KQ+L-1 inside the slot's record.
void GETDAT(StorageState& storage, int slot, Word& id, Word& kq, Word& length);
// PUTDAT: overwrites the L data words of row ID in place and marks its slot
// and the database changed. A length that differs from the stored one sets
// 1002 and changes nothing; a record that cannot be had sets 1001 or
// 2200 + s.
void PUTDAT(StorageState& storage, int slot, Word id, std::span<const Word> data, Word length);
// DELDAT: marks row ID deleted (link negated; 0 becomes -100000) and its
// slot and the database changed. A row already deleted stays as it is. An ID
// that names no row sets 1002; a record that cannot be had 1001 or 2200 + s.
void DELDAT(StorageState& storage, int slot, Word id);
// PTRS: walks a table of 7-word entries. From entry I to entry N, finds the
// first entry whose words 3 and 4 are both non-zero: V3, V4 = those words,
// V6 = the LO of its word 6, V7 = its word 7, I = the entry after it. None:
// I = 0 and V6 = 0. Entries beyond the table are not examined. Sets no
// status.
void PTRS(Word& v3, Word& v4, Word& entry, Word n, std::span<const Word> table, Word& v6, Word& v7);

// The words KQ .. KQ+L-1 of the BlockBuffer (the row GETDAT described),
// cut to the buffer.
std::span<const Word> row_words(const StorageState& storage, Word kq, Word length);

// What the open finds when it follows a relation's chain to check a file
// set: the live rows the chain holds, and whether it is broken (a link
// that does not lead forward to a row of the file, a row that does not lie
// wholly in its record before the fill point or is shorter than the
// relation's row length, or a chain that ends elsewhere than at the
// relation's last RowId).
struct ChainSurvey {
  Word live_rows = 0;
  bool broken = false;
};
// Sees each live row of a surveyed chain: its RowId and its data words.
class ChainRowVisitor {
 public:
  virtual void visit(Word row_id, std::span<const Word> data) = 0;

 protected:
  ~ChainRowVisitor() = default;
};
// Follows the chain from FIRST as stored, trusting no word of it, until it
// ends or more than MOST live rows were seen, handing each live row to
// VISITOR (when given). Reads the DataFile from front to back in runs of
// records of its own, past the data slots, and writes nothing; the result
// is the failure of a read (2200 + IOS).
[[nodiscard]] StorageResult survey_row_chain(StorageState& storage, Word first, Word last,
                                             Word row_length, Word most, ChainSurvey& survey,
                                             ChainRowVisitor* visitor = nullptr);

}  // namespace zel
