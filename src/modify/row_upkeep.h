// The bookkeeping every command that deletes or moves rows shares: the key
// indexes of the relation, its first RowId and its row count.
//
// Contract: a row is deleted through RowRemover, which marks it deleted
// (DELDAT), takes its RowId out of the index of every key attribute (BTREP
// with 0) and, when it was the relation's first row, remembers the row after
// it as the new first row. Nothing reaches the RelationEntry until
// store_relation_rows, which a command calls once at the end of its search,
// also after a search that a fault or an interrupt cut short, so that the
// entry always counts the rows the chain really holds.
#pragma once

#include <span>

#include "access/relation_schema.h"
#include "ground/packed_text.h"

namespace zel {

struct Context;
struct StorageState;

// The record slot the modification commands read and write rows through.
inline constexpr int kModifySlot = 1;

// The key word of ATTRIBUTE in ROW: the first word of its value (after the
// two header words for a variable-length value); the null marker when the
// value is null, empty or does not lie in the row (such values are not in
// any index).
Word key_word(std::span<const Word> row, const SchemaAttribute& attribute);

// The RowId of the row after the live row ID in its relation's chain (0
// when ID is the last row).
Word next_row_of(StorageState& storage, Word id);

// BTREP on the index of ATTRIBUTE: under KEY, the occurrence OLD_ROW becomes
// NEW_ROW (0 takes it out). Nothing for an attribute without a key or a
// null key word.
void replace_key_occurrence(StorageState& storage, const SchemaAttribute& attribute, Word key,
                            Word new_row, Word old_row);
// BTADD on the index of ATTRIBUTE (nothing for a null key word); a root that
// a split moved is stored in the attribute's entry of RELATION and in
// ATTRIBUTE itself.
void add_key_occurrence(StorageState& storage, const Name8& relation, SchemaAttribute& attribute,
                        Word key, Word row_id);

// Deletes rows of one relation and keeps the count of them and its first row.
class RowRemover {
 public:
  explicit RowRemover(const RelationSchema& schema)
      : schema_(schema), first_row_(schema.first_row) {}

  // Deletes the live row ID whose data words are ROW. False when the row
  // could not be marked (StorageStatus holds the fault); nothing else is
  // done then.
  bool remove(StorageState& storage, Word id, std::span<const Word> row);

  Word removed() const { return removed_; }
  Word first_row() const { return first_row_; }
  // A row that moved: when OLD_ID was the first row, NEXT becomes it.
  void note_row_left(Word old_id, Word next) {
    if (old_id == first_row_) first_row_ = next;
  }

 private:
  const RelationSchema& schema_;
  Word first_row_;
  Word removed_ = 0;
};

// What a command changed in a relation's entry.
struct RelationRowsUpdate {
  Word first_row = 0;
  Word last_row = 0;
  Word rows_removed = 0;
  bool stamp_today = false;  // the date of the last change becomes today
};

// Runs the search compiled for relation NAME once, changing nothing, and
// journals ahead (with one sync) the DataFile records of the rows it finds,
// which the command is about to rewrite: otherwise each record would be
// journaled and synced on its own as it leaves its slot. The relation is
// then opened again with the same conditions and search mode, for the
// command's own search. False when that search cannot follow: an interrupt
// (StorageStatus -2) or a storage fault (left in StorageStatus) ended this
// one.
bool journal_rows_ahead(Context& ctx, const Name8& name);

// Fetches relation NAME again and stores UPDATE in its entry (RELGET,
// RELPUT); the ScanState of a search under way is kept. False when the
// relation is no longer found.
bool store_relation_rows(Context& ctx, const Name8& name, const RelationRowsUpdate& update);

}  // namespace zel
