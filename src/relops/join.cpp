#include "relops/join.h"

#include <algorithm>
#include <vector>

#include "access/condition_table.h"
#include "access/relation_schema.h"
#include "access/row_search.h"
#include "context.h"
#include "ground/row_id.h"
#include "ground/row_value.h"
#include "io/interrupts.h"
#include "lexer/item_access.h"
#include "relops/result_relation.h"
#include "services/messages.h"
#include "storage/key_index.h"
#include "storage/row_storage.h"

namespace zel {

namespace {

// Items of the command.
constexpr int kFirstRelationItem = 2;
constexpr int kFirstAttributeItem = 4;
constexpr int kSecondRelationItem = 6;
constexpr int kSecondAttributeItem = 8;
constexpr int kResultItem = 10;
constexpr int kWhereItem = 11;
constexpr int kOperatorItem = 12;

// The longest join value: what the ValuePool of the condition holds.
constexpr Word kMaxJoinValueWords = kValuePoolWords;

bool is_join_operator(Word op) {
  return op >= kOpEq && op <= kOpLe;
}

// The keywords in their places and the operator (EQ unless WHERE op).
bool read_join_form(const Context& ctx, Word& op) {
  const int items = LXITEM(ctx.lexer);
  if (items < kResultItem) return false;
  if (!keyword_at(ctx.lexer, 3, "USING", 5) || !keyword_at(ctx.lexer, 5, "WITH", 4) ||
      !keyword_at(ctx.lexer, 7, "USING", 5) || !keyword_at(ctx.lexer, 9, "FORMING", 7)) {
    return false;
  }
  op = kOpEq;
  if (items == kResultItem) return true;
  // Anything after the operator would be silently ignored: refused instead.
  if (items != kOperatorItem || !keyword_at(ctx.lexer, kWhereItem, "WHERE", 5)) return false;
  op = LOCBOO(LXWREC(ctx.lexer, kOperatorItem, 1));
  return is_join_operator(op);
}

const SchemaAttribute* join_attribute(Context& ctx, const RelationSchema& relation, int item) {
  const Name8 name = item_name8(ctx.lexer, item);
  const SchemaAttribute* attribute = relation.attribute(name);
  if (attribute == nullptr) WARN(ctx, kMsgAttributeNotInRelation, name, relation.name);
  return attribute;
}

// The attributes of FIRST, then those of SECOND; a name already in the
// list is added all the same, with the warning.
ResultLayout join_layout(Context& ctx, const RelationSchema& first, const RelationSchema& second) {
  ResultLayout layout;
  for (const SchemaAttribute& attribute : first.attributes) layout.add(attribute, Source::kFirst);
  for (const SchemaAttribute& attribute : second.attributes) {
    if (layout.contains(attribute.name)) {
      write_message(ctx,
                    " -WARNING- " + name8_text(attribute.name) + " IS A DUPLICATE ATTRIBUTE NAME");
      write_message(ctx, " YOU SHOULD RENAME IT BEFORE DOING QUERIES OR UPDATES");
    }
    layout.add(attribute, Source::kSecond);
  }
  return layout;
}

bool join_attributes_match(Context& ctx, const SchemaAttribute& first,
                           const SchemaAttribute& second) {
  if (first.lo > kMaxJoinValueWords) {
    error_line(ctx, "JOIN ATTRIBUTE TOO LONG");
    return false;
  }
  if (first.type != second.type) {
    error_line(ctx, "JOIN ATTRIBUTES ARE DIFFERENT TYPES");
    return false;
  }
  if (first.length != second.length) {
    error_line(ctx, "JOIN ATTRIBUTES ARE DIFFERENT LENGTHS");
    return false;
  }
  return true;
}

bool tolerance_applies(const Context& ctx, Word element_type) {
  const bool real = element_type == kTypeRealValue || element_type == kTypeDouble;
  return real && ctx.storage.db.tolerance != 0.0f;
}

// The one condition on the second relation's join attribute; its value is
// put in for each row of the first relation. A key serves EQ, but not a
// comparison under a tolerance, which an exact key lookup would narrow.
void prepare_join_condition(Context& ctx, const SchemaAttribute& attribute, Word op) {
  ConditionTable& table = ctx.access.conditions;
  table = ConditionTable{};
  table.condition_count = 1;
  table.connector[0] = kConnectorAnd;
  table.column[0] = attribute.column;
  table.length_word[0] = attribute.length;
  table.base_type[0] = attribute.element;
  table.op[0] = op;
  table.value_start[0] = 1;
  table.value_count[0] = 1;
  table.shape_start[0] = 1;
  const bool keyed =
      op == kOpEq && attribute.key != 0 && !tolerance_applies(ctx, attribute.element);
  table.search_key = keyed ? attribute.key : 0;
  table.row_bound = kNoRowLimit;
  table.row_limit = kNoRowLimit;
}

void set_join_value(ConditionTable& table, const RowValue& value) {
  std::copy(value.words.begin(), value.words.end(), table.value_pool.begin());
  HTOI(value.hi, static_cast<Word>(value.words.size()), table.value_shapes[0]);
}

enum class PairsOutcome { kDone, kStopped };

// One partner found: its result row appended, or the pair skipped (once per
// first row) when the row would be too long. False on a storage fault.
struct PairWriter {
  Context& ctx;
  const ResultLayout& layout;
  std::span<const Word> first_row;
  Word row_number;
  int& skipped;
  ResultRelation& result;
  ResultRow result_row{};
  bool too_long_told = false;

  // The next row of the first relation, numbered ROW_NUMBER.
  void start(std::span<const Word> row, Word number) {
    first_row = row;
    row_number = number;
    too_long_told = false;
  }

  bool add(std::span<const Word> partner) {
    if (!build_result_row(layout, first_row, partner, result_row)) {
      if (!too_long_told) warn_skipped_row(ctx, row_number, "RESULT ROW TOO LONG", skipped);
      too_long_told = true;
      return true;
    }
    return result.append(ctx, result_row.data());
  }
};

// The partners the row search of the second relation delivers, every row
// tested against the condition.
PairsOutcome append_searched_pairs(Context& ctx, const RelationSchema& second, PairWriter& pairs) {
  restart_search(ctx, second.first_row, 0);
  for (;;) {
    Word index = 0;
    Word length = 0;
    ZLLOOK(ctx, index, kSearchSlot, length);
    if (ctx.storage.status != 0) break;
    if (!pairs.add(row_words(ctx.storage, index, length))) return PairsOutcome::kStopped;
  }
  const bool ended = ctx.storage.status == kNoMoreRows;
  return ended ? PairsOutcome::kDone : PairsOutcome::kStopped;
}

// As the row search does before each row: Ctrl-C ends the command with its
// warning; an end request stays pending for the record reader.
bool join_interrupted(Context& ctx) {
  if (end_requested()) return true;
  if (!take_cancel()) return false;
  write_message(ctx, kInterruptedMessage);
  return true;
}

// The first row the key holds under the join value's key word (its first
// word; BTLKT takes a text's), and where the rest of them are listed.
void look_up_key(Context& ctx, Word element_type, Word& row_id, Word& next) {
  StorageState& storage = ctx.storage;
  const ConditionTable& table = ctx.access.conditions;
  storage.key_cursor = table.search_key;
  const Word words = packed_lo(table.value_shapes[0]);
  if (element_type == kTypeTextValue) {
    BTLKT(storage, std::span<const Word>(table.value_pool).first(words), row_id, next);
  } else if (element_type == kTypeInteger) {
    BTLKI(storage, table.value_pool[0], row_id, next);
  } else {
    BTLKR(storage, table.value_pool[0], row_id, next);
  }
}

// The partners the key of the second relation's join attribute leads to.
// The key holds the first word of each value only, so every row it gives
// is tested against the whole condition.
PairsOutcome append_keyed_pairs(Context& ctx, Word element_type, PairWriter& pairs) {
  StorageState& storage = ctx.storage;
  const Tolerance tolerance = current_tolerance(ctx);
  Word row_id = 0;
  Word next = 0;
  look_up_key(ctx, element_type, row_id, next);
  for (;;) {
    if (join_interrupted(ctx)) {
      storage.status = kSearchInterrupted;
      return PairsOutcome::kStopped;
    }
    if (row_id == 0) {
      if (next == 0) return PairsOutcome::kDone;
      MOTSCN(storage, next, row_id);
      if (row_id == 0) return PairsOutcome::kDone;
    }
    Word id = row_id;
    row_id = 0;
    if (!names_stored_row(id, storage.data_file.fill_record)) continue;
    Word index = 0;
    Word length = 0;
    const Word before = storage.status;
    storage.status = 0;
    GETDAT(storage, kSearchSlot, id, index, length);
    if (storage.status != 0) return PairsOutcome::kStopped;
    storage.status = before;
    if (id < 0) continue;  // the row is gone; the key still named it
    const std::span<const Word> partner = row_words(storage, index, length);
    if (!row_satisfies_conditions(ctx.access.conditions, tolerance, 1, partner)) continue;
    if (!pairs.add(partner)) return PairsOutcome::kStopped;
  }
}

}  // namespace

void JOIN(Context& ctx, const RelationSchema& first, const RelationSchema& second,
          const ResultLayout& layout, const SchemaAttribute& first_attribute,
          const SchemaAttribute& second_attribute, Word op, ResultRelation& result) {
  prepare_join_condition(ctx, second_attribute, op);
  RelationWalk walk(first.first_row);
  std::vector<Word> row;
  Word row_number = 0;
  int skipped = 0;
  PairWriter pairs{ctx, layout, {}, 0, skipped, result};
  while (walk.next(ctx, row)) {
    ++row_number;
    const RowValue value = locate_row_value(row, first_attribute.column, first_attribute.length);
    if (!value.present || is_null_value(value.words)) continue;
    if (value.words.size() > static_cast<std::size_t>(kMaxJoinValueWords)) {
      warn_skipped_row(ctx, row_number, "ATTRIBUTE TOO LONG", skipped);
      continue;
    }
    set_join_value(ctx.access.conditions, value);
    pairs.start(row, row_number);
    const PairsOutcome outcome = ctx.access.conditions.search_key != 0
                                     ? append_keyed_pairs(ctx, second_attribute.element, pairs)
                                     : append_searched_pairs(ctx, second, pairs);
    if (outcome == PairsOutcome::kStopped) return;
  }
}

void JOIREL(Context& ctx) {
  if (!database_lock_granted(ctx)) return;
  Word op = kOpEq;
  if (!read_join_form(ctx, op)) {
    WARN(ctx, kMsgCommandSyntax);
    return;
  }
  RelationSchema first;
  if (!open_source_relation(ctx, kFirstRelationItem, first)) return;
  const SchemaAttribute* first_attribute = join_attribute(ctx, first, kFirstAttributeItem);
  if (first_attribute == nullptr) return;
  RelationSchema second;
  if (!open_source_relation(ctx, kSecondRelationItem, second)) return;
  const SchemaAttribute* second_attribute = join_attribute(ctx, second, kSecondAttributeItem);
  if (second_attribute == nullptr) return;
  if (!result_name_usable(ctx, kResultItem)) return;

  const ResultLayout layout = join_layout(ctx, first, second);
  if (!result_row_length_fits(ctx, layout)) return;
  if (!join_attributes_match(ctx, *first_attribute, *second_attribute)) return;

  ResultRelation result;
  const Name8 read_password = chosen_password(ctx, first.read_password, second.read_password);
  const Name8 modify_password = chosen_password(ctx, first.modify_password, second.modify_password);
  if (!result.create(ctx, item_name8(ctx.lexer, kResultItem), layout, read_password,
                     modify_password)) {
    return;
  }
  JOIN(ctx, first, second, layout, *first_attribute, *second_attribute, op, result);
  const bool interrupted = ctx.storage.status == kSearchInterrupted;
  if (result.finish(ctx) && !interrupted) report_success(ctx, "JOIN", result.count(), 6);
}

}  // namespace zel
