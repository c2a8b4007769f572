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
//   1003       BTADD found no place for a key or a separator (a damaged tree)
//   1004       BTPUT of a node that is not in the cache
//   2300 + s   a KeyFile read or write failed with I/O status s, or a node
//              record outside 2..99999 was asked for (s = kIosBadRequest);
//              the routine still hands back a usable (zeroed) slot; BTINIT
//              and BTADD give 2391 when they would need a node record above
//              99999 and then change nothing
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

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

// The path of a descent: the node records from the root (node[0]) down to
// the node being changed (node[depth - 1]).
inline constexpr int kMaxKeyPathDepth = 20;
struct KeyPath {
  std::array<Word, kMaxKeyPathDepth> node{};
  int depth = 0;
};

// Whether keys of the DataType TYPE are ordered as signed integers ("INT "
// and "TEXT"); every other type orders its key words as 32-bit reals.
bool key_uses_integer_order(Word type);

// The tree routines below work on the tree rooted at KeyCursor
// (StorageState::key_cursor). TYPE is the DataType word of the key's
// attribute: "INT " and "TEXT" order keys as signed integers, every other
// type as reals. After BTADD the caller stores KeyCursor back into the
// attribute when it changed (a root split moves the root).
//
// A descent takes, in each node from the root down, the first entry whose
// key is the end word or at or above the searched key; a negative pointer
// leads on to the child, any other marks the leaf entry. Real order gives
// every word its own place (-0.0 just below +0.0, not-a-number patterns
// beyond both ends), so a stored key is always found again. A descent that
// cannot be followed (a pointer to a record that was never handed out, a
// node without a place for the key, a path deeper than 20) finds nothing.
//
// A key word equal to the end word "*END" (a TEXT value starting with
// those four characters, the INT 1145980202, ...) would read as an end
// entry: BTADD does not enter it, BTREP and the lookups find nothing for
// it, and searches for such values scan the relation instead.
//
// BTADD: adds ROWID under KEY. A new key gets a leaf entry (BTSERT, splits
// up to a new root, KeyCursor then naming it); a key already there gets an
// OccurrenceList, or one more cell at its end. Cells are appended to the
// current list node, a new list node (the next node record) started when
// it has no room for one. StorageStatus: 1003 when a node offers no place
// for the key or a separator (a damaged tree); 2391 and nothing stored when
// the insertion would need a node record above 99999, which no pointer
// could name; 2300 + s for a KeyFile transfer that failed; untouched on
// success.
void BTADD(StorageState& storage, Word key, Word row_id, Word type);
// BTSERT: inserts the entry (KEY, POINTER, 0) before entry POSITION of the
// node PATH.node[depth - 1], moving the entries from POSITION up by one.
// When entry 42 was in use (the node is full) the 43 entries are split: the
// lower 21 go to a new node (the next node record), the node keeps entries
// 22..43 ending with its end entry, KEY becomes the separator (the key of
// entry 21), POINTER -(new node), and the depth falls by one; when it
// reaches 0 the root was split and a new root (separator, -new node),
// ("*END", -old root) is made, the cache use counts reset, KeyCursor = the
// new root. Without a split the depth becomes 0. StorageStatus: 2300 + s
// of a failed transfer, untouched otherwise.
void BTSERT(StorageState& storage, Word& key, Word& pointer, KeyPath& path, int position);
// BTLKI / BTLKR: integer- / real-ordered lookup of KEY: ROWID = the first
// RowId stored under it that was not removed (0 = none), NEXT = pointer to
// the cell after it (0 = none). StorageStatus: 2300 + s of a failed read.
void BTLKI(StorageState& storage, Word key, Word& row_id, Word& next);
void BTLKR(StorageState& storage, Word key, Word& row_id, Word& next);
// BTLKT: BTLKI of the first word of TEXT.
void BTLKT(StorageState& storage, std::span<const Word> text, Word& row_id, Word& next);
// MOTSCN: reads the cell NEXT: ROWID = its RowId, NEXT = its link; cells
// holding 0 are passed over; ROWID = 0 (and NEXT = 0) when the list is
// exhausted. A link must lead to a later cell (cells are only appended); one
// that does not ends the list, so a damaged file cannot make a walk loop.
void MOTSCN(StorageState& storage, Word& next, Word& row_id);
// BTREP: under KEY, replaces the occurrence OLD by NEW (NEW = 0 removes it):
// the leaf entry's RowId, or the first cell holding OLD. Nothing happens
// when KEY or OLD is not there.
void BTREP(StorageState& storage, Word key, Word new_row, Word old_row, Word type);

// Whether INSERTIONS more BTADDs are sure to find the node records they may
// need (one per level split, a new root, a list node), every one a record
// a pointer can name. A command that must not store a row whose keys could
// not all be entered asks first.
bool key_file_has_room(const StorageState& storage, int insertions);

// The smallest (or, when LARGEST, the largest) key of the tree at KeyCursor
// that still has a row: KEY and the first RowId stored under it. Keys whose
// occurrences were all removed are passed over. False (KEY and ROW_ID 0)
// when the tree holds no such key.
bool key_extreme(StorageState& storage, bool largest, Word& key, Word& row_id);

// Entry E (1..42) of the node cached at KQ: its three words, or an empty
// span when it lies outside the cache.
std::span<Word> key_entry(StorageState& storage, Word kq, int entry);
// Writes every cached node marked changed to its record of the KeyFile and
// clears the marks. A node whose write fails keeps its mark and the others
// are still written; the result is 2300 + IOS of the last failed write.
// Leaves StorageStatus alone. Used by F3CLO, which then writes the header;
// ZLOPEN's reset empties the cache.
StorageResult write_changed_key_nodes(StorageState& storage);

// The check of the key trees an open makes, on the words of the KeyFile
// held in memory (word W of record R is FILE[(R - 1) x 126 + W - 1], records
// 1 .. NEXT_NODE - 1). A tree is sound when every node it leads to is a node
// record handed out that no other tree or occurrence list uses, no path is
// deeper than a descent follows, each node ends with its end entry or (the
// lower half of a split) with the key that leads to it, its keys rise
// strictly in the key order and lie between the keys that lead to it, and
// each occurrence list runs forward from its first cell to the cell its
// entry names as the last. OCCURRENCES and DIGEST sum up the (key, RowId)
// pairs stored, removed occurrences left out, so that the caller can hold
// them against the rows (key_occurrence_digest of each row's key).
struct KeyTreeSurvey {
  bool broken = false;
  std::int64_t occurrences = 0;
  std::uint64_t digest = 0;
};
// What the surveys of one KeyFile have seen: the node records and the cells
// in use, so that a record or cell claimed twice is found.
class KeyFileMarks {
 public:
  explicit KeyFileMarks(Word next_node);
  // Claims RECORD as a tree node (or a list node); false when it is already
  // claimed, or claimed as the other kind.
  bool claim_node(Word record);
  bool claim_list_node(Word record);
  // Claims the cell at word WORD of RECORD; false when already claimed.
  bool claim_cell(Word record, Word word);

 private:
  enum : unsigned char { kFree, kTreeNode, kListNode };
  std::vector<unsigned char> kind_;
  std::vector<bool> cells_;
};
// The term one occurrence (KEY, ROW_ID) adds to a digest.
std::uint64_t key_occurrence_digest(Word key, Word row_id);
// Surveys the tree rooted at ROOT of a key of DataType TYPE.
void survey_key_tree(std::span<const Word> file, Word next_node, Word root, Word type,
                     KeyFileMarks& marks, KeyTreeSurvey& survey);

}  // namespace zel
