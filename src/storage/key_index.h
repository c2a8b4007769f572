// B-tree key indexes in the KeyFile and the cache of nodes they are read and
// changed through. Every key of a database lives in the one KeyFile (unit
// 33, records of 126 words); KeyCursor (StorageState::key_cursor) names the root
// record of the tree in use.
//
// A node is one KeyFile record seen as 42 entries of 3 words, in ascending
// key order from entry 1, empty entries all zero:
//   entry kind                key word        pointer word        list word
//   leaf, one row             key value       RowId (0 = removed)  0
//   leaf, several rows        key value       last list cell       first cell
//   interior                  largest key     -(child record)      0
//                             of the child
//   end entry of a leaf       "*END"          1                    0
//   end entry of an interior  "*END"          -(child record)      0
// A list node holds OccurrenceList cells of 2 words (next cell, RowId); a
// cell pointer is the PackedPair word x 100000 + record.
//
// NodeCache: 20 slots of 126 words held in memory. The node of slot S is
// addressed by its entry index KQ = (S - 1) x 42 + 1: entry e of that node
// is cache words 3(KQ+e-1)-2 .. 3(KQ+e-1), i.e. node word w is cache word
// (S - 1) x 126 + w. Each slot has a use count, a changed mark and the node
// record it holds. Nodes reach the file only when they leave the cache
// (victim choice in BTGET) or when the database is closed.
//
// StorageStatus after a failure (a success leaves it untouched); a routine
// that meets more than one failure leaves the code of the last:
//   1004       BTPUT of a node that is not in the cache
//   2300 + s   a KeyFile read or write failed with I/O status s, or a node
//              record outside 2..99999 was asked for (s = kIosBadRequest);
//              the routine still hands back a usable (zeroed) slot
#pragma once

#include <array>
#include <span>

#include "ground/packed_text.h"
#include "storage/database_files.h"
#include "storage/storage_result.h"

namespace zel {

struct StorageState;

inline constexpr int kNodeCacheSlots = 20;
inline constexpr int kEntriesPerNode = 42;
inline constexpr int kWordsPerEntry = 3;
inline constexpr Word kKeyEndWord = make_word("*END");
// Cell pointers hold the record in the LO half of a PackedPair, so no node
// record above this can be named.
inline constexpr Word kMaxKeyNodeRecord = 99999;

// The node cache and its directory (the cache part of KeyFileState).
struct KeyNodeCache {
  std::array<Word, kNodeCacheSlots * kWordsPerKeyNode> words{};  // cache word I = words[I - 1]
  Word last_used = 0;                                            // slot used last, 0 = none
  Word slots_in_use = 0;
  Word capacity = kNodeCacheSlots;
  std::array<Word, kNodeCacheSlots> use_count{};
  std::array<Word, kNodeCacheSlots> changed{};
  std::array<Word, kNodeCacheSlots> node{};  // node record held, 0 = none
};

// BTINIT: creates an empty tree. Its node record is the next node record
// never used (which then advances by 1); it is brought into the cache as by
// BTGET, entry 1 becomes the end entry of a leaf and the node is marked
// changed as by BTPUT. ROOT = its record, or 0 (StorageStatus 2391, nothing
// changed) when the KeyFile has no node record left that a cell pointer
// could name. Otherwise StorageStatus holds the last failure of the BTGET
// and BTPUT steps (2300 + s), untouched when both succeed.
void BTINIT(StorageState& storage, Word& root);
// BTGET: brings node record NODE into the cache and sets KQ = (slot - 1) x
// 42 + 1. A slot already holding NODE is used; else a free slot; else a
// victim other than the slot used last: the first with use count 0, or the
// one with the smallest count (the later slot on a tie), written first when
// changed; when that write fails (status 2300 + s) an unchanged slot is
// taken instead, so that no changed node is dropped while another will do. NODE below the next node
// record never used is read; one at or beyond it, or lying beyond the end of the file, is zeroed
// and written at once to create the record. A read that fails otherwise zeroes the slot without
// writing (the record on disk is kept) and leaves the slot holding no record, like a NODE
// outside 2..99999. The slot's use count grows by 1 and it becomes the slot used last.
// StorageStatus: 2300 + s of the last failure (the victim's write, the read,
// the creating write; 2391 for a NODE outside 2..99999), untouched when
// nothing failed. A failed victim write is reported even when an unchanged
// slot could be taken instead.
void BTGET(StorageState& storage, Word node, Word& kq);
// BTPUT: marks the cached node NODE changed and the database changed;
// StorageStatus 1004 (and nothing marked) when NODE is not cached, untouched
// otherwise.
void BTPUT(StorageState& storage, Word node);
// REUSE: sets the use counts of all cache slots in use to 0. Sets no status.
void REUSE(StorageState& storage);
// BTMOVE: copies entries within the cache: for K = 1..|N|, entry TO + (K-1)s
// = entry FROM + (K-1)s, s the sign of N (so N < 0 copies downwards from the
// top, for a move to a higher place). Entries outside the cache are skipped.
// Sets no status.
void BTMOVE(StorageState& storage, Word to, Word from, Word n);

// The tree routines below work on the tree rooted at KeyCursor
// (StorageState::key_cursor). TYPE is the DataType word of the key's
// attribute: "INT " and "TEXT" order keys as signed integers, every other
// type as reals. After BTADD the caller stores KeyCursor back into the
// attribute when it changed (a root split moves the root).
//
// BTADD: adds ROWID under KEY.
void BTADD(StorageState& storage, Word key, Word row_id, Word type);
// BTLKI / BTLKR: integer- / real-ordered lookup of KEY: ROWID = first RowId
// stored under it (0 = none), NEXT = pointer to the following cell (0 =
// none).
void BTLKI(StorageState& storage, Word key, Word& row_id, Word& next);
void BTLKR(StorageState& storage, Word key, Word& row_id, Word& next);
// BTLKT: BTLKI of the first word of TEXT.
void BTLKT(StorageState& storage, std::span<const Word> text, Word& row_id, Word& next);
// MOTSCN: reads the cell NEXT: ROWID = its RowId, NEXT = its link; cells
// holding 0 are passed over; ROWID = 0 when the list is exhausted.
void MOTSCN(StorageState& storage, Word& next, Word& row_id);
// BTREP: under KEY, replaces the occurrence OLD by NEW (NEW = 0 removes it).
void BTREP(StorageState& storage, Word key, Word new_row, Word old_row, Word type);

// Entry E (1..42) of the node cached at KQ: its three words, or an empty
// span when it lies outside the cache.
std::span<Word> key_entry(StorageState& storage, Word kq, int entry);
// Writes every cached node marked changed to its record of the KeyFile and
// clears the marks. A node whose write fails keeps its mark and the others
// are still written; the result is 2300 + IOS of the last failed write.
// Leaves StorageStatus alone. Used by F3CLO, which then writes the header;
// ZLOPEN's reset empties the cache.
StorageResult write_changed_key_nodes(StorageState& storage);

}  // namespace zel
