/*
 * Compiles a WHERE clause from the lexer's items into the condition table in
 * ctx.access.conditions. WHERE resets the table, runs one WhereCompiler over the items and, on
 * success, applies the current tolerance with WHETOL. The compiler works one condition at a time.
 * For each it fills per-condition slots (column, length, type, operator, value start and count,
 * shape start) and appends values to a shared value pool and shape list; at the end it may choose
 * a key search. Values come from PARVAL, from raw text items for EQS, or from MINMAX, which reads
 * an attribute's extreme from its key tree or from a row scan. TOLER and TOLED move REAL and
 * DOUBLE comparison values in place by the tolerance.
 */
#include "access/where_clause.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "access/condition_table.h"
#include "access/relation_schema.h"
#include "access/row_search.h"
#include "access/value_parser.h"
#include "context.h"
#include "ground/data_type.h"
#include "ground/row_id.h"
#include "ground/row_value.h"
#include "lexer/item_access.h"
#include "services/messages.h"
#include "storage/key_index.h"
#include "storage/relation_table.h"
#include "storage/row_storage.h"

namespace zel {

namespace {

constexpr Word kMinWord = make_word("MIN");
constexpr Word kMaxWord = make_word("MAX");
// A storage status above this is a fault of storage itself and is kept rather than replaced by a
// WHERE fault.
constexpr Word kStorageFaultThreshold = 1000;

const Name8 kLimitKeyword = make_name8("LIMIT");
const Name8 kRowsKeyword = make_name8("ROWS");
const Name8 kEqKeyword = make_name8("EQ");

bool is_connector_word(Word w) {
  return w == kConnectorAnd || w == kConnectorOr;
}

bool is_ordering_operator(Word op) {
  // Relies on the ordering operators having consecutive codes from kOpGt to kOpLe.
  return op >= kOpGt && op <= kOpLe;
}

bool is_real_or_double(Word base_type) {
  return base_type == kTypeRealValue || base_type == kTypeDouble;
}

// How a condition ended: at the end of the record, at a connector (the
// current item is AND or OR), or at a LIMIT item (the current item).
enum class ConditionEnd { kEndOfClause, kConnector, kLimit };

// One compilation of a WHERE clause into ctx.access.conditions. Every step that
// finds a fault writes its message and returns false.
class WhereCompiler {
 public:
  // ITEM is the caller's cursor, held by reference and advanced in place; it starts on the item
  // before the first condition.
  WhereCompiler(Context& ctx, Word& item)
      : ctx_(ctx), table_(ctx.access.conditions), item_(item), item_count_(LXITEM(ctx.lexer)) {}

  bool compile();

 private:
  // Condition heads (the attribute or ROWS and the operator).
  bool compile_limit(ConditionEnd& end);
  bool compile_rows_head(int n);
  bool compile_attribute_head(int n);
  bool read_operator(int n, int operator_item);
  bool compile_condition_body(int n, ConditionEnd& end);
  bool compile_min_max(int n, Word which, ConditionEnd& end);
  bool compile_value_list(int n, ConditionEnd& end);
  bool compile_text_value(int n);
  bool compile_parsed_value(int n);
  bool compile_attribute_pair(int n, ConditionEnd& end);
  bool finish_condition(int n, bool is_limit, ConditionEnd& end);
  void complete_clause();

  // Items.
  Word first_word(int item) const { return LXWREC(ctx_.lexer, item, 1); }
  bool is_connector(int item) const { return is_connector_word(first_word(item)); }
  bool is_limit(int item) const { return EQKEYW(ctx_.lexer, item, kLimitKeyword, 5); }
  // A value list, and any condition, also ends at a LIMIT item.
  bool ends_condition(int item) const { return is_connector(item) || is_limit(item); }
  bool is_positive_integer(int item) const {
    return LXID(ctx_.lexer, item) == kTypeInt && LXIREC(ctx_.lexer, item) > 0;
  }
  const SchemaAttribute* find_attribute(int item);

  // The pool.
  bool reserve_value(Word words);
  void enter_shape(Word shape);

  bool fail(std::string_view message) {
    write_message(ctx_, message);
    return false;
  }

  Context& ctx_;
  ConditionTable& table_;
  Word& item_;
  const Word item_count_;
  // Count of ROWS conditions; the row bound they set survives only when every condition is one.
  int rows_conditions_ = 0;
  // Next free 1-based position in the value pool and in the shape list, shared by all conditions.
  Word next_pool_ = 1;
  Word next_shape_ = 1;
  // The key chosen for each condition, or 0 when its key cannot be searched; only the last
  // condition's entry is used.
  std::array<Word, kMaxConditions> key_of_condition_{};
  // The open relation's schema, read when a condition first names an
  // attribute, and the attribute of the condition being compiled.
  std::optional<RelationSchema> schema_;
  SchemaAttribute attribute_;
};

bool WhereCompiler::compile() {
  bool after_connector = false;
  while (true) {
    // item_ rests on the connector that ended the previous condition, or on the WHERE item at the
    // start, so this step lands on the next condition's first item.
    ++item_;
    const int n = table_.condition_count;
    if (item_ > item_count_) {
      // A connector with nothing after it leaves a condition unwritten.
      if (after_connector) return fail(" -ERROR- WHERE CLAUSE TOO SHORT");
      break;
    }
    ConditionEnd end = ConditionEnd::kEndOfClause;
    bool is_limit_item = false;
    if (is_limit(item_)) {
      is_limit_item = true;
      if (!compile_limit(end)) return false;
    } else {
      // n is 1-based, so a count past kMaxConditions is refused before any slot is written.
      if (n > kMaxConditions) return fail(" -ERROR- MORE THAN 10 CONDITIONS IN THE WHERE CLAUSE");
      const bool head_ok = EQKEYW(ctx_.lexer, item_, kRowsKeyword, 4) ? compile_rows_head(n)
                                                                      : compile_attribute_head(n);
      if (!head_ok || !compile_condition_body(n, end)) return false;
    }
    if (end == ConditionEnd::kEndOfClause) break;
    after_connector = end == ConditionEnd::kConnector;
    // LIMIT gave its number back: the next condition takes it again.
    const int next = is_limit_item ? n : n + 1;
    table_.condition_count = next;
    // When the count runs one past kMaxConditions no connector is stored; the next condition's
    // head check then refuses it.
    if (next <= kMaxConditions) {
      table_.connector[next - 1] =
          end == ConditionEnd::kConnector ? first_word(item_) : kConnectorAnd;
    }
    // A LIMIT that ends a condition is read as the next item.
    if (end == ConditionEnd::kLimit) --item_;
  }
  complete_clause();
  return true;
}

bool WhereCompiler::compile_limit(ConditionEnd& end) {
  if (!EQKEYW(ctx_.lexer, item_ + 1, kEqKeyword, 2))
    return fail(" -ERROR- LIMIT KEYWORD REQUIRES EQ");
  if (!is_positive_integer(item_ + 2)) {
    return fail(" -ERROR- LIMIT KEYWORD REQUIRES A POSITIVE INTEGER");
  }
  // A later LIMIT replaces an earlier one.
  table_.row_limit = LXIREC(ctx_.lexer, item_ + 2);
  // Checks that only EQ and the number stand between LIMIT and the next connector.
  if (!finish_condition(table_.condition_count, true, end)) return false;
  // LIMIT takes no condition number: it gives its number back.
  table_.condition_count -= 1;
  return true;
}

bool WhereCompiler::compile_rows_head(int n) {
  ++rows_conditions_;
  if (!is_positive_integer(item_ + 2)) {
    return fail(" -ERROR- ROW KEYWORD REQUIRES POSITIVE INTEGERS");
  }
  // The bound grows to the largest row number named; this first value is checked before the
  // operator is read.
  table_.row_bound = std::max(table_.row_bound, LXIREC(ctx_.lexer, item_ + 2));
  if (!read_operator(n, item_ + 1)) return false;
  const Word op = table_.op[n - 1];
  // NE, GT and GE set no upper bound on row numbers, so the bound widens to every row of the
  // relation.
  if (op == kOpNe || op == kOpGt || op == kOpGe) {
    table_.row_bound = ctx_.storage.current_relation.row_count;
  }
  return true;
}

// A fault of the catalogue stays in StorageStatus; the attributes read
// before it still answer.
const SchemaAttribute* WhereCompiler::find_attribute(int item) {
  const Name8 name = item_name8(ctx_.lexer, item);
  const Name8& relation = ctx_.storage.current_relation.name;
  const SchemaAttribute* attribute = nullptr;
  // A blank name names no attribute: only a text item names one.
  if (LXID(ctx_.lexer, item) == kTypeText && name != Name8{}) {
    if (!schema_) {
      // The schema is read once per compilation and shared by every later attribute lookup.
      schema_.emplace();
      (void)read_current_relation_schema(ctx_.storage, *schema_);
    }
    attribute = schema_->attribute(name);
  }
  if (attribute == nullptr) WARN(ctx_, kMsgAttributeNotInRelation, name, relation);
  return attribute;
}

bool WhereCompiler::compile_attribute_head(int n) {
  const SchemaAttribute* attribute = find_attribute(item_);
  if (attribute == nullptr) return false;
  attribute_ = *attribute;
  table_.column[n - 1] = attribute_.column;
  table_.length_word[n - 1] = attribute_.length;
  table_.base_type[n - 1] = attribute_.element;
  // The row search looks a key up in the order of the condition's element
  // type; a key ordered otherwise (an INT vector or matrix, whose tree is
  // in real order) could not be searched and is not chosen.
  const bool looked_up_as_integers =
      attribute_.element == kTypeInteger || attribute_.element == kTypeTextValue;
  // The key is used only when the element's lookup order (integer for INT and TEXT elements, real
  // otherwise) matches the order the key is kept in.
  key_of_condition_[n - 1] =
      looked_up_as_integers == key_uses_integer_order(attribute_.type) ? attribute_.key : 0;
  return read_operator(n, item_ + 1);
}

bool WhereCompiler::read_operator(int n, int operator_item) {
  // LOCBOO maps the operator word to its code, or to kOpNone when the word names no operator.
  const Word op = LOCBOO(first_word(operator_item));
  if (op == kOpNone) {
    const Word shown = (first_word(operator_item) & 0x00FFFFFF) | 0x20000000;
    return fail(" -ERROR- " + word_text(shown) + " IS NOT A VALID BOOLEAN COMPARISON");
  }
  table_.op[n - 1] = op;
  return true;
}

bool WhereCompiler::compile_condition_body(int n, ConditionEnd& end) {
  const Word op = table_.op[n - 1];
  // EXISTS and FAILS take no value; codes from kOpEqa on compare two attributes.
  if (op == kOpExists || op == kOpFails) return finish_condition(n, false, end);
  if (op >= kOpEqa) return compile_attribute_pair(n, end);
  const Word candidate = first_word(item_ + 2);
  const bool is_attribute = table_.column[n - 1] != 0;
  // MIN and MAX count as keywords only in an attribute condition with an operator from EQ to LE on
  // a non-TEXT element; anywhere else they are parsed as ordinary values.
  if ((candidate == kMinWord || candidate == kMaxWord) && op >= kOpEq && op <= kOpLe &&
      is_attribute && table_.base_type[n - 1] != kTypeTextValue) {
    return compile_min_max(n, candidate, end);
  }
  return compile_value_list(n, end);
}

bool WhereCompiler::reserve_value(Word words) {
  // Needs WORDS more pool words and one more shape entry. For example, next_pool_ 98 with 3 words
  // ends at pool word 100, which must not pass kValuePoolWords.
  if (words < 0 || next_pool_ + words - 1 > kValuePoolWords || next_shape_ > kValueShapeEntries) {
    return fail(" -ERROR- TOO MANY VALUES IN THE WHERE CLAUSE");
  }
  return true;
}

void WhereCompiler::enter_shape(Word shape) {
  table_.value_shapes[next_shape_ - 1] = shape;
  ++next_shape_;
}

bool WhereCompiler::compile_min_max(int n, Word which, ConditionEnd& end) {
  const SchemaAttribute& attribute = attribute_;
  if (attribute.type != kTypeInteger && attribute.type != kTypeRealValue &&
      attribute.type != kTypeDouble) {
    return fail(" -ERROR- " + word_text(attribute.type) +
                " ATTRIBUTES CANNOT BE USED WITH MIN OR MAX");
  }
  const Word words = attribute.type == kTypeDouble ? 2 : 1;
  // Only single-valued attributes qualify: one word for INT or REAL, two for DOUBLE.
  if (attribute.length != words) {
    return fail(" -ERROR- MULTI-WORD ATTRIBUTES CANNOT BE USED WITH MIN OR MAX");
  }
  if (!reserve_value(words)) return false;

  const Word saved_count = table_.condition_count;
  const Word saved_limit = table_.row_limit;
  // The scan in MINMAX runs with the table's condition count at zero and no row limit; both are
  // restored afterwards, whatever the outcome.
  table_.condition_count = 0;
  table_.row_limit = kNoRowLimit;
  table_.value_start[n - 1] = next_pool_;
  std::array<Word, 2> extreme{};
  MINMAX(ctx_, attribute, extreme, which);
  const Word minmax_status = ctx_.storage.status;
  table_.row_limit = saved_limit;
  table_.condition_count = saved_count;
  // The search starts afresh after the scan for the extreme value.
  const Name8 relation = ctx_.storage.current_relation.name;
  LOCREL(ctx_.storage, relation);
  if (minmax_status != 0) {
    // A storage fault is put back into the status after LOCREL; a plain no-value result is
    // reported only by the message.
    if (minmax_status > kStorageFaultThreshold) ctx_.storage.status = minmax_status;
    return fail(" -ERROR- MIN/MAX NOT AVAILABLE FOR NULL ATTRIBUTES");
  }
  std::copy_n(extreme.begin(), words, table_.value_pool.begin() + (next_pool_ - 1));
  next_pool_ += words;
  table_.shape_start[n - 1] = next_shape_;
  enter_shape(attribute.length);
  // Skips the attribute, the operator and the MIN or MAX item.
  item_ += 3;
  table_.value_count[n - 1] = 1;
  if (item_ > item_count_) {
    end = ConditionEnd::kEndOfClause;
    return true;
  }
  if (!ends_condition(item_)) return fail(" -ERROR- MIN/MAX SHOULD ONLY BE FOLLOWED BY AND/OR");
  end = is_connector(item_) ? ConditionEnd::kConnector : ConditionEnd::kLimit;
  return true;
}

bool WhereCompiler::compile_value_list(int n, ConditionEnd& end) {
  const Word op = table_.op[n - 1];
  // Steps past the attribute and the operator onto the first value.
  item_ += 2;
  table_.value_start[n - 1] = next_pool_;
  table_.shape_start[n - 1] = next_shape_;
  while (true) {
    const bool stored = op == kOpEqs ? compile_text_value(n) : compile_parsed_value(n);
    if (!stored) return false;
    ++table_.value_count[n - 1];
    // The check runs after a value is stored, so under any other operator it is the second value
    // of a list that triggers it.
    if (table_.value_count[n - 1] > 1 && op != kOpEq && op != kOpNe && op != kOpEqs) {
      return fail(" -ERROR- LISTS ARE ONLY VALID FOR EQ EQS AND NE");
    }
    if (item_ > item_count_) {
      end = ConditionEnd::kEndOfClause;
      return true;
    }
    if (is_connector(item_)) {
      end = ConditionEnd::kConnector;
      return true;
    }
    if (is_limit(item_)) {
      end = ConditionEnd::kLimit;
      return true;
    }
  }
}

bool WhereCompiler::compile_text_value(int n) {
  if (table_.base_type[n - 1] != kTypeTextValue || LXID(ctx_.lexer, item_) != kTypeText) {
    return fail(" -ERROR- EQS REQUIRES TEXT ELEMENTS AND VALUES");
  }
  const Word chars = LXLENC(ctx_.lexer, item_);
  const Word words = LXLENW(ctx_.lexer, item_);
  if (!reserve_value(words)) return false;
  // Copies the item's characters in whole words into the pool, addressed by character position at
  // four characters to a word; the shape records both the character count and the word count.
  LXSREC(ctx_.lexer, item_, 1, words * kCharsPerWord, table_.value_pool, (next_pool_ - 1) * 4 + 1);
  next_pool_ += words;
  enter_shape(make_packed_pair(chars, words));
  ++item_;
  return true;
}

bool WhereCompiler::compile_parsed_value(int n) {
  const bool rows_condition = table_.column[n - 1] == 0;
  if (rows_condition) {
    // Row numbers are plain positive integers.
    if (!is_positive_integer(item_) || LXIREC(ctx_.lexer, item_) > kNoRowLimit) {
      return fail(" -ERROR- ROW KEYWORD REQUIRES POSITIVE INTEGERS");
    }
    if (!reserve_value(1)) return false;
    const Word row_number = LXIREC(ctx_.lexer, item_);
    table_.value_pool[next_pool_ - 1] = row_number;
    table_.row_bound = std::max(table_.row_bound, row_number);
    ++next_pool_;
    enter_shape(1);
    ++item_;
    return true;
  }
  const SchemaAttribute& attribute = attribute_;
  const Word length_word = table_.length_word[n - 1];
  Word words = packed_lo(length_word);
  Word hi = packed_hi(length_word);
  Word error = 0;
  std::array<Word, kMaxAttributeWords> value{};
  // PARVAL advances item_ past the value and reports its own fault; USED is 0 because a comparison
  // value is not part of a row.
  PARVAL(ctx_, item_, value, attribute.type, words, hi, 0, error);
  if (error != 0) return false;
  if (!reserve_value(words)) return false;
  // At most kMaxAttributeWords words are copied, the size of the local buffer.
  std::copy_n(value.begin(), std::min<Word>(words, kMaxAttributeWords),
              table_.value_pool.begin() + (next_pool_ - 1));
  next_pool_ += words;
  const bool fixed_length = packed_lo(length_word) != 0;
  // A fixed attribute's shape is its length word; a variable value's shape records the HI and word
  // count that PARVAL returned.
  enter_shape(fixed_length ? length_word : make_packed_pair(hi, words));
  return true;
}

bool WhereCompiler::compile_attribute_pair(int n, ConditionEnd& end) {
  const Word first_length = table_.length_word[n - 1];
  const Word first_type = attribute_.type;
  const SchemaAttribute* second = find_attribute(item_ + 2);
  if (second == nullptr) return false;
  // For an attribute pair, value_start holds the second attribute's column instead of a pool
  // position.
  table_.value_start[n - 1] = second->column;
  if (second->length != first_length || second->type != first_type) {
    return fail(" -ERROR- COMPARED ATTRIBUTES MUST BE THE SAME IN TYPE AND LENGTH");
  }
  return finish_condition(n, false, end);
}

// The end of a condition that takes no value list (LIMIT, EXISTS, FAILS and
// attribute-to-attribute): whatever stands before the next connector must
// belong to it.
bool WhereCompiler::finish_condition(int n, bool is_limit_condition, ConditionEnd& end) {
  const Word op = is_limit_condition ? kOpEq : table_.op[n - 1];
  const bool exists_or_fails = op == kOpExists || op == kOpFails;
  // The items the condition itself takes after its first item.
  const int own_items = exists_or_fails ? 1 : 2;
  int boundary = 0;
  // The boundary is the first connector or LIMIT after the condition's first item; without one,
  // the clause runs to the last item.
  for (int item = item_ + 1; item <= item_count_ && boundary == 0; ++item) {
    if (ends_condition(item)) boundary = item;
  }
  const int last_item = boundary == 0 ? item_count_ : boundary - 1;
  // For LIMIT at item 20, EQ at 21 and 5 at 22 before OR at 23, extra_items is 22-20-2 = 0.
  const int extra_items = last_item - item_ - own_items;
  if (is_limit_condition) {
    if (extra_items > 0) return fail(" -ERROR- LIMIT SHOULD ONLY BE FOLLOWED BY AND/OR");
  } else {
    // Counts the items after the operator. For A at 10, EQA at 11, B at 12 and AND at 13 the count
    // is 12-10-1 = 1; EXISTS directly before AND gives 0, which is then stored as 1.
    table_.value_count[n - 1] = last_item - item_ - 1;
    if (exists_or_fails) {
      if (table_.value_count[n - 1] != 0) {
        return fail(" -ERROR- FAILS/EXISTS SHOULD ONLY BE FOLLOWED BY AND/OR");
      }
      table_.value_count[n - 1] = 1;
    } else if (table_.value_count[n - 1] > 1) {
      return fail(" -ERROR- LISTS ARE ONLY VALID FOR EQ EQS AND NE");
    }
  }
  if (boundary == 0) {
    end = ConditionEnd::kEndOfClause;
    return true;
  }
  // item_ is left on the connector or LIMIT so that compile can read it.
  item_ = boundary;
  end = is_connector(boundary) ? ConditionEnd::kConnector : ConditionEnd::kLimit;
  return true;
}

void WhereCompiler::complete_clause() {
  table_.connector[0] = kConnectorAnd;
  const int n = table_.condition_count;
  // A row bound is kept only when every condition is a ROWS condition.
  if (n != rows_conditions_) table_.row_bound = 0;
  // Every row that qualifies satisfies a last condition joined by AND, so
  // the rows holding its key value are the only candidates.
  if (n >= 1 && n <= kMaxConditions && table_.connector[n - 1] == kConnectorAnd &&
      table_.op[n - 1] == kOpEq && table_.column[n - 1] != 0 && table_.value_count[n - 1] == 1) {
    // A zero key leaves the sequential search that WHERE set.
    table_.search_key = key_of_condition_[n - 1];
    if (table_.search_key != 0) ctx_.storage.scan.search_mode = kSearchKeyRequested;
  }
}

std::string two_columns(int number) {
  char text[16];
  // Right-aligned in two columns, so 3 appears as " 3".
  std::snprintf(text, sizeof text, "%2d", number);
  return text;
}

// Moves one REAL or DOUBLE element for a tolerant GT, GE, LT or LE.
template <typename T>
T moved_by_tolerance(Word op, T value, T t, bool percent) {
  // GT and GE lower the value and LT and LE raise it, widening the comparison. With T 0.5, GT 10.0
  // becomes 9.5; with percent and T 0.1, reach is 0.1*10 = 1.0, giving 9.0.
  const T reach = percent ? t * std::fabs(value) : t;
  return (op == kOpGt || op == kOpGe) ? value - reach : value + reach;
}

}  // namespace

void WHERE(Context& ctx, Word& item) {
  ConditionTable& table = ctx.access.conditions;
  ctx.storage.scan.search_mode = kSearchSequential;
  table.search_key = 0;
  table.row_bound = 0;
  table.row_limit = kNoRowLimit;
  // Fewer than two items after ITEM cannot hold an attribute and an operator.
  if (LXITEM(ctx.lexer) - item < 2) {
    write_message(ctx, " -ERROR- WHERE CLAUSE TOO SHORT");
    table.row_bound = kNoRowLimit;
    ctx.storage.status = kWhereFault;
    return;
  }
  // A zero column marks a ROWS condition, so these slots are cleared before every compilation;
  // condition 1 starts joined by AND.
  table.column.fill(0);
  table.length_word.fill(0);
  table.base_type.fill(0);
  table.value_start.fill(0);
  table.value_count.fill(0);
  table.shape_start.fill(0);
  ctx.storage.status = 0;
  table.condition_count = 1;
  table.connector[0] = kConnectorAnd;

  WhereCompiler compiler(ctx, item);
  if (!compiler.compile()) {
    write_message(
        ctx, "         ERROR DETECTED ON BOOLEAN CONDITION" + two_columns(table.condition_count));
    // A storage fault stays visible to the record reader.
    if (ctx.storage.status <= kStorageFaultThreshold) ctx.storage.status = kWhereFault;
    return;
  }
  // Zero here means no ROWS bound was kept.
  if (table.row_bound == 0) table.row_bound = kNoRowLimit;
  // Tolerance is applied after compilation because it rewrites the pooled values.
  WHETOL(ctx);
}

namespace {

// Whether the key word CANDIDATE lies beyond BEST in the direction MINMAX
// looks (above it for MAX, below it for MIN), in the order of TYPE.
bool lies_beyond(Word type, bool want_max, Word candidate, Word best) {
  int sign = 0;  // of candidate - best
  if (type == kTypeInteger) {
    sign = candidate < best ? -1 : (candidate > best ? 1 : 0);
  } else {
    // Non-integer keys compare as single-precision reals.
    const float c = std::bit_cast<float>(candidate);
    const float b = std::bit_cast<float>(best);
    sign = c < b ? -1 : (c > b ? 1 : 0);
  }
  return want_max ? sign > 0 : sign < 0;
}

// MIN or MAX of a keyed attribute from its tree: the first or last key
// that still has a row. For a DOUBLE the whole value is read from that row.
// False when the tree cannot answer alone: it holds no live key, or a value
// equal to the end word (which is never entered) would lie beyond the one
// it found, so that only a scan can tell.
bool extreme_from_key(Context& ctx, const SchemaAttribute& attribute, bool want_max,
                      std::array<Word, 2>& best) {
  ctx.storage.key_cursor = attribute.key;
  Word key = 0;
  Word row_id = 0;
  // key_extreme gives the first or last key that still has a row, together with that row.
  if (!key_extreme(ctx.storage, want_max, key, row_id)) return false;
  // The end word is never entered in the tree, so a row holding that value would not appear there;
  // if it would lie beyond the key found, the tree cannot answer alone.
  if (lies_beyond(attribute.element, want_max, kKeyEndWord, key)) return false;
  best = {key, kBlankWord};
  if (attribute.element != kTypeDouble) return true;
  Word id = row_id;
  Word index = 0;
  Word length = 0;
  GETDAT(ctx.storage, 1, id, index, length);
  // For a DOUBLE the row is reread for the second word, and the answer is dropped unless the row's
  // first word matches the key.
  if (ctx.storage.status != 0 || id < 0 || index < 1 || length < 0) return false;
  const auto row = std::span<const Word>(ctx.storage.block_buffer.words).subspan(index - 1, length);
  const RowValue value = locate_row_value(row, attribute.column, attribute.length);
  if (!value.present || value.words.size() < 2 || value.words[0] != key) return false;
  best = {value.words[0], value.words[1]};
  return true;
}

}  // namespace

void MINMAX(Context& ctx, const SchemaAttribute& attribute, std::span<Word> result, Word which) {
  const Word type = attribute.element;
  const int words = type == kTypeDouble ? 2 : 1;
  // Any WHICH other than the MAX word is taken as MIN.
  const bool want_max = which == kMaxWord;
  std::array<Word, 2> best = {kNullValue, kBlankWord};
  // The key tree is tried first; when it cannot answer, the rows are scanned.
  if (attribute.key != 0 && extreme_from_key(ctx, attribute, want_max, best)) {
    std::copy_n(best.begin(), std::min<std::size_t>(2, result.size()), result.begin());
    ctx.storage.status = 0;
    return;
  }
  // A storage fault from the key attempt ends the search with RESULT unwritten.
  if (ctx.storage.status > kStorageFaultThreshold) return;
  best = {kNullValue, kBlankWord};
  bool found = false;
  while (true) {
    Word index = 0;
    Word length = 0;
    // Each call gives a row's position and length in the block buffer; any nonzero status ends the
    // scan.
    ZLLOOK(ctx, index, 1, length);
    if (ctx.storage.status != 0) break;
    const auto row =
        std::span<const Word>(ctx.storage.block_buffer.words).subspan(index - 1, length);
    const RowValue value = locate_row_value(row, attribute.column, attribute.length);
    // Rows without the value, with too few words, or holding a null are skipped.
    if (!value.present || static_cast<int>(value.words.size()) < words ||
        value.words[0] == kNullValue) {
      continue;
    }
    bool replaces = !found;
    if (found) {
      int sign = 0;  // of value - best
      if (type == kTypeRealValue || type == kTypeDouble) {
        const double v = std::bit_cast<float>(value.words[0]);
        const double b = std::bit_cast<float>(best[0]);
        sign = v < b ? -1 : (v > b ? 1 : 0);
      } else {
        sign = value.words[0] < best[0] ? -1 : (value.words[0] > best[0] ? 1 : 0);
      }
      // Ties replace the best, so among equal values the last row scanned wins; only the first
      // word is compared, so DOUBLE values are ordered by their single.
      replaces = want_max ? sign >= 0 : sign <= 0;
    }
    if (replaces) {
      best[0] = value.words[0];
      best[1] = words == 2 ? value.words[1] : kBlankWord;
      found = true;
    }
  }
  // When nothing was found, RESULT receives the null word and a blank.
  std::copy_n(best.begin(), std::min<std::size_t>(2, result.size()), result.begin());
  if (ctx.storage.status > kStorageFaultThreshold) return;
  // No value found gives kNoMinMaxValue, unless a storage fault is being kept.
  ctx.storage.status = found ? 0 : kNoMinMaxValue;
}

void WHETOL(Context& ctx) {
  const Tolerance tolerance = current_tolerance(ctx);
  // A zero tolerance leaves every value exact.
  if (tolerance.t == 0.0f) return;
  ConditionTable& table = ctx.access.conditions;
  // Clamped so the count never indexes past the table; only the last condition can have chosen a
  // key search, so only its type decides below.
  const int count = std::clamp<Word>(table.condition_count, 0, kMaxConditions);
  // An exact key lookup cannot serve a tolerant comparison.
  if (count != 0 && is_real_or_double(table.base_type[count - 1])) {
    ctx.storage.scan.search_mode = kSearchSequential;
  }
  for (int condition = 1; condition <= count; ++condition) {
    const Word type = table.base_type[condition - 1];
    const Word op = table.op[condition - 1];
    // Only ordering comparisons on REAL or DOUBLE elements are moved; equality and ROWS values
    // stay exact.
    if (!is_real_or_double(type) || !is_ordering_operator(op)) continue;
    Word pool_index = table.value_start[condition - 1];
    Word shape_index = table.shape_start[condition - 1];
    // Values are walked through the pool using each one's shape for its word count; a shape or
    // pool position out of range stops the walk for that condition.
    for (Word k = 0; k < table.value_count[condition - 1]; ++k, ++shape_index) {
      if (shape_index < 1 || shape_index > kValueShapeEntries) break;
      const Word words = packed_lo(table.value_shapes[shape_index - 1]);
      if (pool_index < 1 || words < 0 || pool_index + words - 1 > kValuePoolWords) break;
      const auto value = std::span<Word>(table.value_pool).subspan(pool_index - 1, words);
      if (type == kTypeRealValue) {
        TOLER(tolerance, op, value, words);
      } else {
        // A DOUBLE value of WORDS words holds WORDS/2 elements.
        TOLED(tolerance, op, value, words / 2);
      }
      pool_index += words;
    }
  }
}

void TOLER(const Tolerance& tolerance, Word op, std::span<Word> v, Word n) {
  if (!is_ordering_operator(op)) return;
  // N is clamped to zero and to the span, so a negative or oversized count writes nothing beyond
  // V.
  const auto count = std::min<std::size_t>(std::max<Word>(n, 0), v.size());
  for (std::size_t k = 0; k < count; ++k) {
    // Null elements are left unchanged.
    if (v[k] == kNullValue) continue;
    const float moved =
        moved_by_tolerance(op, std::bit_cast<float>(v[k]), tolerance.t, tolerance.percent);
    v[k] = std::bit_cast<Word>(moved);
  }
}

void TOLED(const Tolerance& tolerance, Word op, std::span<Word> v, Word n) {
  if (!is_ordering_operator(op)) return;
  const auto count = std::min<std::size_t>(std::max<Word>(n, 0), v.size() / 2);
  for (std::size_t k = 0; k < count; ++k) {
    // Each element is a word pair whose first word marks a null.
    if (v[2 * k] == kNullValue) continue;
    const double moved = moved_by_tolerance<double>(op, double_element_value(v[2 * k]), tolerance.t,
                                                    tolerance.percent);
    store_double_element(v.subspan(2 * k, 2), moved);
  }
}

}  // namespace zel
