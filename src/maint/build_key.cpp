#include "maint/build_key.h"

#include <array>
#include <span>
#include <string>

#include "context.h"
#include "ground/data_type.h"
#include "ground/row_id.h"
#include "ground/row_value.h"
#include "lexer/item_access.h"
#include "services/messages.h"
#include "sort/sort_driver.h"
#include "sort/sort_records.h"
#include "storage/attribute_table.h"
#include "storage/database_files.h"
#include "storage/key_index.h"
#include "storage/relation_table.h"
#include "storage/row_storage.h"

namespace zel {

namespace {

constexpr Word kMostRowsEnteredDirectly = 100;
constexpr Word kModifyAccess = 2;
constexpr int kCommandItems = 6;
constexpr int kRowSlot = 1;
constexpr Word kStorageFaultThreshold = 1000;

// The key word of a row: the word at COLUMN, or for a variable-length
// attribute the first data word of its value. A value outside the row, or
// one without words, reads as null.
Word key_word_of_row(std::span<const Word> row, Word column, Word length_words) {
  if (length_words == 0) {
    const RowValue value = locate_variable_value(row, column);
    return value.present && !value.words.empty() ? value.words[0] : kNullValue;
  }
  if (column < 1 || column > static_cast<Word>(row.size())) return kNullValue;
  return row[static_cast<std::size_t>(column - 1)];
}

// The sort key type of a key of DataType TYPE: integer for INT and the INT
// vectors and matrices, text for TEXT, real for every other type.
Word sort_key_type(Word type) {
  if (type == kTypeInteger || type == make_word("IVEC") || type == make_word("IMAT")) {
    return kSortKeyInteger;
  }
  return type == kTypeTextValue ? kSortKeyText : kSortKeyReal;
}

// The sort driver reads the key of a variable-length attribute through the
// position its column holds when SortControl says so.
template <typename Control>
void mark_variable_key(Control& control, bool variable) {
  if constexpr (requires { control.pair_key_variable; }) {
    control.pair_key_variable = variable ? 1 : 0;
  }
}

// BTADD of one (key word, RowId); a null key word is not entered. A storage
// fault above 1000 stops the entering: it stays in StorageStatus.
bool enter_key(Context& ctx, Word key, Word row_id, Word type) {
  if (key == kNullValue) return true;
  BTADD(ctx.storage, key, row_id, type);
  return ctx.storage.status <= kStorageFaultThreshold;
}

// Up to 100 rows: each row of the chain in stored order. GETDAT tells the
// RowId of the live row it read through ScanState::current_row_id.
void enter_rows_directly(Context& ctx, Word column, Word length_words, Word type) {
  StorageState& storage = ctx.storage;
  Word id = storage.current_relation.first_row;
  while (id > 0 && names_stored_row(id, storage.data_file.fill_record)) {
    storage.scan.current_row_id = id;
    Word index = 0;
    Word length = 0;
    GETDAT(storage, kRowSlot, id, index, length);
    if (storage.status != 0 || id < 0) return;
    const Word key = key_word_of_row(row_words(storage, index, length), column, length_words);
    if (!enter_key(ctx, key, storage.scan.current_row_id, type)) return;
  }
}

// More rows: the (key word, RowId) pairs sorted on the key word, entered in
// that order. False when the sort did not run (its message is written).
bool enter_rows_sorted(Context& ctx, Word column, Word length_words, Word type) {
  SortControl& control = ctx.sort.control;
  control.key_count = 1;
  control.key_offset[0] = column;
  control.key_direction[0] = 1;
  control.key_type[0] = sort_key_type(type);
  control.record_length = 2;
  control.fixed_length = 1;
  mark_variable_key(control, length_words == 0);
  Word status = 0;
  SORT(ctx, kSortKeyPairsMode, status);
  if (status != 0) return false;
  Word fault = 0;
  std::span<const Word> record;
  // Every record is taken, also after a fault, so that the sort ends and
  // removes its files.
  while (GTSORT(ctx, record)) {
    if (fault != 0 || record.size() < 2) continue;
    if (!enter_key(ctx, record[0], record[1], type)) fault = ctx.storage.status;
  }
  ctx.storage.status = fault;
  return true;
}

// The attribute NAME of RELATION as CurrentAttribute, ready for ATTPUT.
bool fetch_attribute(Context& ctx, const Name8& name, const Name8& relation) {
  Word status = 1;
  if (LOCATT(ctx.storage, name, relation) == 0) ATTGET(ctx.storage, status);
  return status == 0;
}

void store_key(Context& ctx, const Name8& name, const Name8& relation, Word key) {
  if (!fetch_attribute(ctx, name, relation)) return;
  ctx.storage.current_attribute.key = key;
  Word status = 0;
  ATTPUT(ctx.storage, status);
}

bool command_form_is_right(const Context& ctx) {
  return LXITEM(ctx.lexer) == kCommandItems && keyword_at(ctx.lexer, 2, "KEY", 3) &&
         keyword_at(ctx.lexer, 3, "FOR", 3) && keyword_at(ctx.lexer, 5, "IN", 2);
}

}  // namespace

bool load_key_index(Context& ctx, Word column, Word length_words, Word type) {
  if (ctx.storage.current_relation.row_count > kMostRowsEnteredDirectly) {
    return enter_rows_sorted(ctx, column, length_words, type);
  }
  enter_rows_directly(ctx, column, length_words, type);
  return true;
}

void BUILD(Context& ctx) {
  if (!command_form_is_right(ctx)) {
    WARN(ctx, kMsgCommandSyntax);
    return;
  }
  ZLDBLK(ctx.storage, ctx.platform, ctx.storage.db.name);
  if (ctx.storage.status != 0) {
    WARN(ctx, ctx.storage.status, ctx.storage.db.name);
    return;
  }
  const Name8 relation = item_name8(ctx.lexer, 6);
  const Name8 attribute = item_name8(ctx.lexer, 4);
  if (LOCREL(ctx.storage, relation) != 0) {
    WARN(ctx, kMsgNotARelation, relation);
    return;
  }
  if (LOCPRM(ctx.storage, relation, kModifyAccess) != 0) {
    WARN(ctx, kMsgUnauthorizedAccess, relation);
    return;
  }
  if (!fetch_attribute(ctx, attribute, relation)) {
    WARN(ctx, kMsgAttributeNotInRelation, attribute, relation);
    return;
  }
  const CurrentAttribute entry = ctx.storage.current_attribute;
  if (entry.key != 0) {
    write_message(ctx, " -ERROR- ATTRIBUTE " + name8_text(attribute) + " IS ALREADY A KEY ");
    return;
  }
  Word root = 0;
  BTINIT(ctx.storage, root);
  if (root == 0) return;  // no node record left: the fault is in StorageStatus
  ctx.storage.key_cursor = root;
  ctx.storage.current_attribute.key = root;
  Word status = 0;
  ATTPUT(ctx.storage, status);

  const bool loaded = load_key_index(ctx, entry.column, entry.lo, entry.type) &&
                      ctx.storage.status <= kStorageFaultThreshold;
  // A key that holds only some of the rows would hide the others from every
  // search through it: when the rows could not all be entered the attribute
  // is left without a key, searched row by row as before. A storage fault
  // stays in StorageStatus and ends the program at the next record read.
  const Word fault = ctx.storage.status > kStorageFaultThreshold ? ctx.storage.status : 0;
  store_key(ctx, attribute, relation, loaded ? ctx.storage.key_cursor : 0);
  if (fault != 0) {
    ctx.storage.status = fault;
    return;
  }
  commit_database(ctx.storage, ctx.platform);
}

}  // namespace zel
