#include "modify/change.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "access/condition_table.h"
#include "access/relation_schema.h"
#include "access/row_search.h"
#include "access/value_parser.h"
#include "access/where_clause.h"
#include "context.h"
#include "ground/data_type.h"
#include "ground/row_id.h"
#include "ground/row_value.h"
#include "lexer/item_access.h"
#include "modify/row_upkeep.h"
#include "modify/rule_relations.h"
#include "services/messages.h"
#include "storage/attribute_table.h"
#include "storage/relation_table.h"
#include "storage/row_storage.h"

namespace zel {

namespace {

constexpr Word kModifyAccess = 2;
constexpr Word kStorageFaultThreshold = 1000;

// Where the parts of a CHANGE record lie. The relation keyword and WHERE
// are looked for behind the first item of the new value, so that a text
// value "IN", "FROM" or "WHERE" is taken as the value it is.
struct ChangeRecord {
  int to = 0;
  int relation_keyword = 0;  // item of IN or FROM, 0 = every relation
  int where = 0;             // item of WHERE, 0 = none
  Name8 attribute{};
  Name8 relation{};  // blank in all-relations mode
};

bool read_change_record(const Context& ctx, int to, ChangeRecord& record) {
  const int n = LXITEM(ctx.lexer);
  record.to = to;
  record.attribute = item_name8(ctx.lexer, 2);
  record.where = find_keyword(ctx.lexer, to + 2, n, "WHERE");
  const int last = record.where != 0 ? record.where - 1 : n;
  record.relation_keyword = find_keyword(ctx.lexer, to + 2, last, "IN");
  if (record.relation_keyword == 0)
    record.relation_keyword = find_keyword(ctx.lexer, to + 2, last, "FROM");
  if (record.relation_keyword == 0) return true;
  // The relation name must follow its keyword, before the WHERE clause.
  if (record.relation_keyword + 1 > last) return false;
  record.relation = item_name8(ctx.lexer, record.relation_keyword + 1);
  return true;
}

void report_bad_element(Context& ctx) {
  error_line(ctx, "BAD VEC(I) OR MAT(I,J) SPECIFICATION");
}

// The new value as PARVAL stored it, and for the element form which element.
struct NewValue {
  bool element = false;
  bool matrix = false;
  Word i = 0;
  Word j = 0;
  std::array<Word, kMaxRowWords> words{};
  Word word_count = 0;
  Word hi = 0;
};

// The element's number p in a value of ROWS rows, column after column.
Word element_number(const NewValue& value, Word rows) {
  return (value.j - 1) * rows + value.i;
}

// Words of one element.
Word element_words(const SchemaAttribute& attribute) {
  return attribute.element == kTypeDouble ? 2 : 1;
}

bool parse_element(Context& ctx, const ChangeRecord& record, const SchemaAttribute& attribute,
                   NewValue& value) {
  value.element = true;
  value.matrix = attribute.shape == kShapeMatrix;
  const int close = value.matrix ? 6 : 5;
  if (attribute.element == kTypeTextValue || attribute.element == kElementNone ||
      !is_mark(ctx.lexer, close, ')')) {
    report_bad_element(ctx);
    return false;
  }
  if (record.to != close + 1) {
    WARN(ctx, kMsgCommandSyntax);
    return false;
  }
  value.i = LXIREC(ctx.lexer, 4);
  value.j = value.matrix ? LXIREC(ctx.lexer, 5) : 1;
  const bool indexes_are_numbers =
      item_is_int(ctx.lexer, 4) && (!value.matrix || item_is_int(ctx.lexer, 5));
  if (!indexes_are_numbers || value.i < 1 || value.j < 1) {
    report_bad_element(ctx);
    return false;
  }
  Word item = close + 2;
  Word words = element_words(attribute);
  Word hi = attribute.hi;
  Word error = kValueOk;
  PARVAL(ctx, item, value.words, attribute.element, words, hi, 0, error);
  if (error != kValueOk) return false;
  value.word_count = words;
  value.hi = hi;
  if (!keyword_at(ctx.lexer, item, "IN", 2) && !keyword_at(ctx.lexer, item, "WHERE", 5)) {
    report_bad_element(ctx);
    return false;
  }
  if (attribute.variable_length()) return true;  // bounds are those of each stored value
  const Word values = attribute.element == kTypeDouble ? attribute.lo / 2 : attribute.lo;
  const Word rows = attribute.hi != 0 ? attribute.hi : values;
  const Word columns = rows > 0 ? values / rows : 0;
  if (value.i > rows || value.j > columns) {
    report_bad_element(ctx);
    return false;
  }
  return true;
}

bool parse_whole_value(Context& ctx, const ChangeRecord& record, const SchemaAttribute& attribute,
                       NewValue& value) {
  if (record.to != 3) {
    WARN(ctx, kMsgCommandSyntax);
    return false;
  }
  Word item = 4;
  Word words = attribute.lo;
  Word hi = attribute.hi;
  Word error = kValueOk;
  PARVAL(ctx, item, value.words, attribute.type, words, hi, 0, error);
  if (error != kValueOk) return false;
  value.word_count = words;
  value.hi = hi;
  // Nothing may lie between the value and the relation or the WHERE clause:
  // a value typed as two items is not cut to its first.
  const bool ends_at_keyword = (record.relation_keyword != 0 && item == record.relation_keyword) ||
                               (record.where != 0 && item == record.where);
  if (!ends_at_keyword) {
    WARN(ctx, kMsgCommandSyntax);
    return false;
  }
  return true;
}

bool parse_new_value(Context& ctx, const ChangeRecord& record, const SchemaAttribute& attribute,
                     NewValue& value) {
  if (is_mark(ctx.lexer, 3, '(')) return parse_element(ctx, record, attribute, value);
  return parse_whole_value(ctx, record, attribute, value);
}

// ---------------------------------------------------------------------------
// One row.

enum class RowEdit {
  kInPlace,       // the row keeps its length and its place
  kGrown,         // the row grew: it goes to the end of the relation
  kIncompatible,  // the stored dimensions hold no such element
  kDamaged,       // the value does not lie in the row: passed over
  kTooLong,       // the row would exceed the longest row
};

struct RowBuffers {
  std::array<Word, kMaxRowWords> row{};
  std::array<Word, kMaxRowWords> grown{};
  Word length = 0;
  Word grown_length = 0;
};

void put_words(std::span<Word> row, Word first, std::span<const Word> words) {
  std::copy(words.begin(), words.end(), row.begin() + (first - 1));
}

RowEdit edit_fixed_value(RowBuffers& buffers, const SchemaAttribute& attribute,
                         const NewValue& value) {
  const std::span<Word> row = std::span<Word>(buffers.row).first(buffers.length);
  const std::int64_t column = attribute.column;
  if (column < 1 || column - 1 + attribute.lo > buffers.length) return RowEdit::kDamaged;
  if (!value.element) {
    put_words(row, attribute.column, std::span<const Word>(value.words).first(attribute.lo));
    return RowEdit::kInPlace;
  }
  const Word values = attribute.element == kTypeDouble ? attribute.lo / 2 : attribute.lo;
  const Word rows = attribute.hi != 0 ? attribute.hi : values;
  const Word p = element_number(value, rows);
  const Word width = element_words(attribute);
  put_words(row, attribute.column + (p - 1) * width,
            std::span<const Word>(value.words).first(width));
  return RowEdit::kInPlace;
}

// The stored variable part of ATTRIBUTE: its position Q, its words W and HI.
struct VariablePart {
  Word position = 0;
  Word words = 0;
  Word hi = 0;
};

// False when the part does not lie in the variable part of the row.
bool find_variable_part(const RowBuffers& buffers, const RelationSchema& schema,
                        const SchemaAttribute& attribute, VariablePart& part) {
  const std::span<const Word> row = std::span<const Word>(buffers.row).first(buffers.length);
  const RowValue stored = locate_variable_value(row, attribute.column);
  if (!stored.present) return false;
  part.position = row[attribute.column - 1];
  if (part.position <= schema.row_length) return false;
  part.words = static_cast<Word>(stored.words.size());
  part.hi = stored.hi;
  return true;
}

RowEdit edit_variable_element(RowBuffers& buffers, const SchemaAttribute& attribute,
                              const NewValue& value, const VariablePart& part) {
  const Word values = attribute.element == kTypeDouble ? part.words / 2 : part.words;
  Word rows = values;
  Word columns = 1;
  if (value.matrix) {
    rows = part.hi != 0 ? part.hi : values;
    columns = rows > 0 ? values / rows : 0;
  }
  if (value.i > rows || value.j > columns) return RowEdit::kIncompatible;
  const Word width = element_words(attribute);
  const Word p = element_number(value, rows);
  put_words(std::span<Word>(buffers.row), part.position + kVariableHeaderWords + (p - 1) * width,
            std::span<const Word>(value.words).first(width));
  return RowEdit::kInPlace;
}

// The row without the old variable part, the positions behind it lowered,
// and the new value at its end.
RowEdit grow_row(RowBuffers& buffers, const RelationSchema& schema,
                 const SchemaAttribute& attribute, const NewValue& value,
                 const VariablePart& part) {
  const Word removed = part.words + kVariableHeaderWords;
  const std::int64_t new_length =
      std::int64_t{buffers.length} - removed + kVariableHeaderWords + value.word_count;
  if (new_length > kMaxRowWords) return RowEdit::kTooLong;
  const auto begin = buffers.row.begin();
  auto out = std::copy(begin, begin + (part.position - 1), buffers.grown.begin());
  out = std::copy(begin + (part.position - 1 + removed), begin + buffers.length, out);
  for (const SchemaAttribute& other : schema.attributes) {
    if (!other.variable_length() || other.column < 1 || other.column > schema.row_length) continue;
    Word& pointer = buffers.grown[other.column - 1];
    if (pointer > part.position) pointer -= removed;
  }
  const Word new_part = static_cast<Word>(out - buffers.grown.begin()) + 1;
  *out++ = value.word_count;
  *out++ = value.hi;
  out = std::copy_n(value.words.begin(), value.word_count, out);
  buffers.grown[attribute.column - 1] = new_part;
  buffers.grown_length = static_cast<Word>(new_length);
  return RowEdit::kGrown;
}

RowEdit edit_variable_value(RowBuffers& buffers, const RelationSchema& schema,
                            const SchemaAttribute& attribute, const NewValue& value) {
  VariablePart part;
  if (!find_variable_part(buffers, schema, attribute, part)) return RowEdit::kDamaged;
  if (value.element) return edit_variable_element(buffers, attribute, value, part);
  if (value.word_count > part.words) return grow_row(buffers, schema, attribute, value, part);
  std::span<Word> row(buffers.row);
  row[part.position - 1] = value.word_count;
  row[part.position] = value.hi;
  put_words(row, part.position + kVariableHeaderWords,
            std::span<const Word>(value.words).first(value.word_count));
  return RowEdit::kInPlace;
}

RowEdit edit_row(RowBuffers& buffers, const RelationSchema& schema,
                 const SchemaAttribute& attribute, const NewValue& value) {
  if (buffers.length < schema.row_length) return RowEdit::kDamaged;
  if (attribute.variable_length()) return edit_variable_value(buffers, schema, attribute, value);
  return edit_fixed_value(buffers, attribute, value);
}

// ---------------------------------------------------------------------------
// The search.

struct ChangeRun {
  Context& ctx;
  RelationSchema& schema;
  SchemaAttribute& attribute;
  const NewValue& value;
  Word first_row;
  Word last_row;
  Word changed = 0;
  Word incompatible = 0;
  Word first_moved = 0;  // RowId of the first row this change moved, 0 = none

  StorageState& storage() { return ctx.storage; }

  // Rows from the first one moved on were written by this change.
  bool written_by_this_change(Word id) const {
    if (first_moved == 0) return false;
    const Word record = row_record(id);
    const Word moved_record = row_record(first_moved);
    return record > moved_record ||
           (record == moved_record && row_word(id) >= row_word(first_moved));
  }

  bool store_in_place(Word id, const RowBuffers& buffers, Word old_key) {
    const std::span<const Word> row = std::span<const Word>(buffers.row).first(buffers.length);
    const Word new_key = key_word(row, attribute);
    if (new_key != old_key) {
      replace_key_occurrence(storage(), attribute, old_key, 0, id);
      add_key_occurrence(storage(), schema.name, attribute, new_key, id);
    }
    PUTDAT(storage(), kModifySlot, id, row, buffers.length);
    return storage().status == 0;
  }

  // The grown row is appended first; only then is the old one deleted and
  // are the keys moved to the new RowId.
  bool store_moved(Word old_id, const RowBuffers& buffers, Word old_key) {
    const std::span<const Word> row =
        std::span<const Word>(buffers.grown).first(buffers.grown_length);
    Word new_id = last_row;
    ADDDAT(storage(), kModifySlot, new_id, row, buffers.grown_length);
    if (new_id == last_row || storage().status != 0) return false;
    last_row = new_id;
    if (first_row == 0) first_row = new_id;
    if (first_moved == 0) first_moved = new_id;
    const Word next = old_id == first_row ? next_row_of(storage(), old_id) : 0;
    DELDAT(storage(), kModifySlot, old_id);
    if (storage().status != 0) return false;
    if (old_id == first_row) first_row = next;
    for (SchemaAttribute& other : schema.attributes) {
      if (other.name == attribute.name) continue;
      replace_key_occurrence(storage(), other, key_word(row, other), new_id, old_id);
    }
    replace_key_occurrence(storage(), attribute, old_key, 0, old_id);
    add_key_occurrence(storage(), schema.name, attribute, key_word(row, attribute), new_id);
    return true;
  }

  // Changes one row found by the search; false ends the search.
  bool change_row(RowBuffers& buffers) {
    const Word id = storage().scan.current_row_id;
    const std::span<const Word> stored = std::span<const Word>(buffers.row).first(buffers.length);
    const Word old_key = key_word(stored, attribute);
    const RowEdit edit = edit_row(buffers, schema, attribute, value);
    switch (edit) {
      case RowEdit::kIncompatible:
        ++incompatible;
        return true;
      case RowEdit::kDamaged:
        return true;
      case RowEdit::kTooLong:
        error_line(ctx, "RELATION ROW LENGTH EXCEEDS" + integer_field(kMaxRowWords, 5));
        return false;
      case RowEdit::kInPlace:
      case RowEdit::kGrown:
        break;
    }
    const bool grown = edit == RowEdit::kGrown;
    const std::span<const Word> changed_row =
        grown ? std::span<const Word>(buffers.grown).first(buffers.grown_length)
              : std::span<const Word>(buffers.row).first(buffers.length);
    if (const Word result = check_row_against_rules(ctx, changed_row); result != 0) {
      report_rule_refusal(ctx, storage().scan.rows_examined, result);
      return true;
    }
    const bool stored_row =
        grown ? store_moved(id, buffers, old_key) : store_in_place(id, buffers, old_key);
    if (!stored_row) return false;
    ++changed;
    return true;
  }
};

void report_count(Context& ctx, Word changed, Word incompatible, const Name8& relation) {
  write_message(
      ctx, "  " + integer_field(changed, 6) + " ROWS CHANGED IN RELATION " + name8_text(relation));
  if (incompatible > 0) {
    write_message(
        ctx, " -WARNING- " + integer_field(incompatible, 5) + " ROWS HAD INCOMPATIBLE DIMENSIONS");
  }
}

bool reopen_relation(Context& ctx, const Name8& name) {
  Word status = 1;
  if (LOCREL(ctx.storage, name) == 0) RELGET(ctx.storage, status);
  return status == 0;
}

// CHANGE: the values of ATTRIBUTE in the rows of relation SCHEMA that the
// WHERE clause of the current record selects.
void CHANGE(Context& ctx, const ChangeRecord& record, RelationSchema& schema,
            SchemaAttribute attribute) {
  if (record.where == 0) {
    error_line(ctx, "WHERE CLAUSE REQUIRED ON CHANGE COMMAND");
    return report_count(ctx, 0, 0, schema.name);
  }
  NewValue value;
  if (!parse_new_value(ctx, record, attribute, value)) return report_count(ctx, 0, 0, schema.name);
  const ChangeRules rules = gather_rules_for_change(ctx, schema.name);
  if (rules == ChangeRules::kFault || !reopen_relation(ctx, schema.name)) {
    return report_count(ctx, 0, 0, schema.name);
  }
  Word where_item = record.where;
  WHERE(ctx, where_item);
  if (ctx.storage.status != 0) return report_count(ctx, 0, 0, schema.name);
  if (!journal_rows_ahead(ctx, schema.name)) {
    if (ctx.storage.status <= kStorageFaultThreshold) ctx.storage.status = 0;
    return report_count(ctx, 0, 0, schema.name);
  }
  // Rule checking searches with conditions of its own.
  const ConditionTable where = ctx.access.conditions;

  const Word rows_held = ctx.storage.current_relation.row_count;
  ChangeRun run{ctx, schema, attribute, value, schema.first_row, schema.last_row};
  RowBuffers buffers;
  for (;;) {
    if (rules == ChangeRules::kApply) ctx.access.conditions = where;
    ZLLOOK(ctx, buffers.row, kModifySlot, 0, buffers.length);
    if (ctx.storage.status != 0) break;
    // Rows moved to the end of the relation are not changed twice.
    if (ctx.storage.scan.rows_examined > rows_held) break;
    if (run.written_by_this_change(ctx.storage.scan.current_row_id)) continue;
    if (buffers.length > kMaxRowWords) continue;
    if (!run.change_row(buffers)) break;
  }
  const Word search_status = ctx.storage.status;
  (void)store_relation_rows(ctx, schema.name, {run.first_row, run.last_row, 0, true});
  if (search_status > kStorageFaultThreshold) ctx.storage.status = search_status;
  report_count(ctx, run.changed, run.incompatible, schema.name);
}

// The relations in which the attribute is changed: the one named, or every
// relation that has it, in the order of the AttributeTable.
std::vector<Name8> relations_with_attribute(Context& ctx, const ChangeRecord& record) {
  std::vector<Name8> relations;
  if (LOCATT(ctx.storage, record.attribute, record.relation) != 0) return relations;
  for (;;) {
    Word status = 1;
    ATTGET(ctx.storage, status);
    if (status != 0) break;
    relations.push_back(ctx.storage.current_attribute.relation);
    if (record.relation != Name8{}) break;
  }
  return relations;
}

}  // namespace

void change_values(Context& ctx, int to) {
  ChangeRecord record;
  if (!read_change_record(ctx, to, record)) {
    WARN(ctx, kMsgCommandSyntax);
    return;
  }
  const bool all_relations = record.relation == Name8{};
  const std::vector<Name8> relations = relations_with_attribute(ctx, record);
  if (relations.empty()) {
    WARN(ctx, kMsgAttributeNotInRelation, record.attribute, record.relation);
    return;
  }
  bool any_changed = false;
  for (const Name8& name : relations) {
    RelationSchema schema;
    if (read_relation_schema(ctx.storage, name, schema) != CatalogRead::kFound) {
      WARN(ctx, kMsgNotARelation, name);
      return;
    }
    const SchemaAttribute* attribute = schema.attribute(record.attribute);
    if (attribute == nullptr) continue;
    if (LOCPRM(ctx.storage, name, kModifyAccess) != 0) {
      ctx.storage.status = 0;
      if (all_relations) continue;
      WARN(ctx, kMsgUnauthorizedAccess, name);
      return;
    }
    any_changed = true;
    CHANGE(ctx, record, schema, *attribute);
    if (ctx.storage.status > kStorageFaultThreshold) return;
  }
  if (!any_changed) write_message(ctx, "       0 ROWS CHANGED");
}

}  // namespace zel
