/*
 * Shared upkeep for commands that delete or rewrite rows. key_word reads the index key of a row.
 * replace_key_occurrence and add_key_occurrence point storage.key_cursor at an attribute's tree
 * root before BTREP or BTADD. RowRemover uses them while deleting and tracks the first row.
 * journal_rows_ahead runs a command's search once to journal its records together, then reopens
 * the relation. store_relation_rows finally writes the counted changes into the relation entry
 * without disturbing the scan.
 */
#include "modify/row_upkeep.h"

#include <algorithm>
#include <array>
#include <vector>

#include "access/condition_table.h"
#include "access/row_search.h"
#include "context.h"
#include "ground/date_text.h"
#include "ground/row_id.h"
#include "ground/row_value.h"
#include "storage/attribute_table.h"
#include "storage/database_files.h"
#include "storage/journal.h"
#include "storage/key_index.h"
#include "storage/relation_table.h"
#include "storage/row_storage.h"

namespace zel {

Word key_word(std::span<const Word> row, const SchemaAttribute& attribute) {
  const RowValue value = locate_row_value(row, attribute.column, attribute.length);
  // The null marker is returned for an absent or empty value, and both index helpers skip it.
  if (!value.present || value.words.empty()) return kNullValue;
  return value.words[0];
}

Word next_row_of(StorageState& storage, Word id) {
  Word link = id;
  Word index = 0;
  Word length = 0;
  // GETDAT replaces LINK with the chain link of row ID; a link of 0 or less is returned as 0, the
  // end of the chain.
  GETDAT(storage, kModifySlot, link, index, length);
  return link > 0 ? link : 0;
}

void replace_key_occurrence(StorageState& storage, const SchemaAttribute& attribute, Word key,
                            Word new_row, Word old_row) {
  if (attribute.key == 0 || key == kNullValue) return;
  // key_cursor names the root of the index that BTREP and BTADD work on.
  storage.key_cursor = attribute.key;
  BTREP(storage, key, new_row, old_row, attribute.type);
}

void add_key_occurrence(StorageState& storage, const Name8& relation, SchemaAttribute& attribute,
                        Word key, Word row_id) {
  if (attribute.key == 0 || key == kNullValue) return;
  storage.key_cursor = attribute.key;
  BTADD(storage, key, row_id, attribute.type);
  // BTADD leaves key_cursor on the tree's root, so an unchanged value means the root did not
  // split.
  if (storage.key_cursor == attribute.key) return;
  // A split of the root gave the tree a new root record.
  attribute.key = storage.key_cursor;
  // If the attribute entry cannot be found or read, only the caller's copy of the attribute holds
  // the new root.
  if (LOCATT(storage, attribute.name, relation) != 0) return;
  Word status = 1;
  ATTGET(storage, status);
  if (status != 0) return;
  storage.current_attribute.key = attribute.key;
  ATTPUT(storage, status);
}

bool RowRemover::remove(StorageState& storage, Word id, std::span<const Word> row) {
  // The successor is read before DELDAT because next_row_of needs a live row, and only the first
  // row needs it.
  const Word next = id == first_row_ ? next_row_of(storage, id) : 0;
  // The caller's status, for example from a search under way, is kept and restored. It is cleared
  // first so that any status after DELDAT comes from DELDAT alone.
  const Word status_before = storage.status;
  storage.status = 0;
  DELDAT(storage, kModifySlot, id);
  if (storage.status != 0) return false;
  storage.status = status_before;
  for (const SchemaAttribute& attribute : schema_.attributes) {
    // A new row of 0 takes the deleted row out of each key index.
    replace_key_occurrence(storage, attribute, key_word(row, attribute), 0, id);
  }
  note_row_left(id, next);
  ++removed_;
  return true;
}

bool journal_rows_ahead(Context& ctx, const Name8& name) {
  StorageState& storage = ctx.storage;
  // The conditions and search mode are copied because reopening the relation with LOCREL would not
  // keep them.
  const ConditionTable conditions = ctx.access.conditions;
  const Word search_mode = storage.scan.search_mode;
  std::vector<Word> records;
  for (;;) {
    Word index = 0;
    Word length = 0;
    ZLLOOK(ctx, index, kModifySlot, length);
    if (storage.status != 0) break;
    // Example: row records 7, 7, 3, 7 are collected as 7, 3, 7; after sort and unique they become
    // 3, 7.
    const Word record = row_record(storage.scan.current_row_id);
    if (records.empty() || records.back() != record) records.push_back(record);
  }
  const Word search_status = storage.status;
  // Only the normal end of the rows lets the journaling go ahead; otherwise the status is left for
  // the caller.
  if (search_status != kNoMoreRows) return false;
  std::sort(records.begin(), records.end());
  records.erase(std::unique(records.begin(), records.end()), records.end());
  // When the journal cannot take them now, each record is journaled as it
  // is written, as always.
  (void)journal_records_ahead(storage, storage.data_file.unit, records);
  storage.status = 0;
  if (LOCREL(storage, name) != 0) return false;
  ctx.access.conditions = conditions;
  storage.scan.search_mode = search_mode;
  return true;
}

bool store_relation_rows(Context& ctx, const Name8& name, const RelationRowsUpdate& update) {
  StorageState& storage = ctx.storage;
  // LOCREL and RELGET may change the scan state, so a search in progress gets it back.
  const ScanState search = storage.scan;
  Word status = 1;
  if (LOCREL(storage, name) == 0) RELGET(storage, status);
  storage.scan = search;
  if (status != 0) return false;
  CurrentRelation& relation = storage.current_relation;
  relation.first_row = update.first_row;
  relation.last_row = update.last_row;
  relation.row_count -= update.rows_removed;
  // A count that would drop below zero is held at 0.
  if (relation.row_count < 0) relation.row_count = 0;
  if (update.stamp_today) {
    std::array<Word, 2> today{};
    // The platform clock is converted to the two-word date kept in the entry.
    ZLDATE(ctx.platform.now(), today);
    relation.date = today;
  }
  RELPUT(storage);
  return true;
}

}  // namespace zel
