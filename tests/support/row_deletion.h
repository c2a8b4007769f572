// Deleting rows the way the row commands leave them (the link negated, the
// occurrences in the relation's keys removed, the relation's row count
// lowered, first and last RowId untouched), for tests
// that need deleted rows in a database: a database from a script, then
//   delete_rows(ctx, "ITEMS", [](int row) { return row % 2 == 0; });
// deletes the 2nd, 4th ... live rows of ITEMS in chain order.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "access/relation_schema.h"
#include "context.h"
#include "ground/row_id.h"
#include "ground/row_value.h"
#include "storage/key_index.h"
#include "storage/relation_table.h"
#include "storage/row_storage.h"

namespace zel::testing_support {

// The RowIds of the live rows of relation NAME, in chain order.
inline std::vector<Word> live_row_ids(Context& ctx, const std::string& name) {
  StorageState& storage = ctx.storage;
  std::vector<Word> ids;
  Word status = 1;
  if (LOCREL(storage, make_name8(name)) == 0) RELGET(storage, status);
  if (status != 0) return ids;
  Word id = storage.current_relation.first_row;
  while (id > 0 && names_stored_row(id, storage.data_file.fill_record)) {
    storage.scan.current_row_id = id;
    Word index = 0;
    Word length = 0;
    GETDAT(storage, 1, id, index, length);
    if (id < 0 || storage.status != 0) break;
    ids.push_back(storage.scan.current_row_id);
  }
  return ids;
}

// Deletes the live rows of relation NAME whose place in the chain (from 1)
// satisfies CHOSEN; returns how many were deleted.
inline int delete_rows(Context& ctx, const std::string& name,
                       const std::function<bool(int)>& chosen) {
  StorageState& storage = ctx.storage;
  const std::vector<Word> ids = live_row_ids(ctx, name);
  RelationSchema schema;
  if (read_relation_schema(storage, make_name8(name), schema) != CatalogRead::kFound) return 0;
  int deleted = 0;
  for (std::size_t place = 0; place < ids.size(); ++place) {
    if (!chosen(static_cast<int>(place) + 1)) continue;
    Word id = ids[place];
    Word index = 0;
    Word length = 0;
    GETDAT(storage, 1, id, index, length);
    const std::span<const Word> stored = row_words(storage, index, length);
    const std::vector<Word> row(stored.begin(), stored.end());
    for (const SchemaAttribute& attribute : schema.attributes) {
      if (attribute.key == 0) continue;
      const RowValue value = locate_row_value(row, attribute.column, attribute.length);
      if (!value.present || value.words.empty()) continue;
      storage.key_cursor = attribute.key;
      BTREP(storage, value.words[0], 0, ids[place], attribute.type);
    }
    DELDAT(storage, 1, ids[place]);
    ++deleted;
  }
  Word status = 1;
  if (LOCREL(storage, make_name8(name)) == 0) RELGET(storage, status);
  if (status == 0) {
    storage.current_relation.row_count -= deleted;
    RELPUT(storage);
  }
  return deleted;
}

}  // namespace zel::testing_support
