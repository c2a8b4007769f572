/*
 * Holds a relation's integrity rules and tests candidate rows against them. CHKRUL must run first:
 * it reads the rule directory and the condition rows through for_each_stored_row and compiles each
 * condition against the candidate relation's schema into ActiveRules. CHKTUP then folds each
 * rule's conditions for one row. Value conditions compare the row's value with the rule's
 * constant. Attribute conditions either search the candidate relation's own rows on every call or
 * use a sorted cache of another relation's values, filled at first use. SearchStateKeeper is
 * created only when a search runs, and it puts the catalogue cursor and scan state back when it is
 * destroyed. PRULE reads the condition rows again to print one rule.
 */
#include "access/integrity_rules.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <optional>
#include <string>

#include "access/condition_table.h"
#include "access/relation_schema.h"
#include "access/row_search.h"
#include "context.h"
#include "ground/data_type.h"
#include "ground/row_id.h"
#include "ground/row_value.h"
#include "io/interrupts.h"
#include "report/number_text.h"
#include "report/output_lines.h"
#include "services/messages.h"
#include "storage/relation_table.h"

namespace zel {

namespace {

// The block slot the rule searches read rows through; LOAD appends through
// slot 1 and keeps it.
constexpr Word kRuleSlot = 2;
// Width of one printed rule line in characters; the packed line holds (72 + 3) / 4 = 18 words.
constexpr int kRuleLineChars = 72;
// Statuses above this mark a storage fault; the keeper and for_each_stored_row leave such a status
// in place and do not overwrite it.
constexpr Word kStorageFaultAbove = 1000;

// WORD is the 1-based position of the first of the two words, so name_at(row, 4) takes row[3] and
// row[4].
Name8 name_at(std::span<const Word> row, int word) {
  return Name8{{row[word - 1], row[word]}};
}

// The key that rules.cross files another relation's values under: both words of the relation name,
// then both words of the attribute name.
std::array<Word, 4> cross_key(const Name8& relation, const Name8& attribute) {
  return {relation.w[0], relation.w[1], attribute.w[0], attribute.w[1]};
}

bool storage_fault(const Context& ctx) {
  return ctx.storage.status > kStorageFaultAbove;
}

// After a search of CHKRUL: an interrupt leaves no rules gathered.
bool stopped_by_interrupt(Context& ctx) {
  // Only reports an interrupt; the cancel itself stays pending, and the walk has already been cut
  // short, so any rules gathered by then are partial and checking is switched off.
  if (!ctx.access.rules.search_interrupted) return false;
  ctx.access.rules.checking = false;
  ctx.storage.status = kSearchInterrupted;
  return true;
}

// What the rule searches move: put back as it was, the relation cursor on
// the entry of CurrentRelation again (a RELPUT after the call writes there).
class SearchStateKeeper {
 public:
  // Records whether the relation cursor was on an entry, so the destructor knows whether it has to
  // locate the relation again.
  explicit SearchStateKeeper(Context& ctx)
      : ctx_(ctx),
        relation_(ctx.storage.current_relation),
        cursor_on_entry_(ctx.storage.relation_table.cursor != 0),
        attribute_(ctx.storage.current_attribute),
        scan_(ctx.storage.scan),
        conditions_(ctx.access.conditions),
        status_(ctx.storage.status) {}
  SearchStateKeeper(const SearchStateKeeper&) = delete;
  SearchStateKeeper& operator=(const SearchStateKeeper&) = delete;

  // The fault is sampled before LOCREL and RELGET run. A storage fault raised by the searches
  // therefore stays in StorageStatus, while any other status goes back to the saved value. The
  // cursor is moved back only when the saved relation has a name.
  ~SearchStateKeeper() {
    const bool fault = storage_fault(ctx_);
    if (cursor_on_entry_ && relation_.name != Name8{}) {
      Word status = 1;
      if (LOCREL(ctx_.storage, relation_.name) == 0) RELGET(ctx_.storage, status);
    }
    ctx_.storage.current_relation = relation_;
    ctx_.storage.current_attribute = attribute_;
    ctx_.storage.scan = scan_;
    ctx_.access.conditions = conditions_;
    if (!fault) ctx_.storage.status = status_;
  }

 private:
  Context& ctx_;
  CurrentRelation relation_;
  bool cursor_on_entry_;
  CurrentAttribute attribute_;
  ScanState scan_;
  ConditionTable conditions_;
  Word status_;
};

// ---- comparisons ----

// The characters of a text value, blank-padded to LENGTH.
std::string padded_text(std::span<const Word> words, Word chars, std::size_t length) {
  // The character count is clamped to what the words can hold before unpacking, so a count that is
  // negative or too large cannot read past the span.
  const Word most = static_cast<Word>(words.size()) * kCharsPerWord;
  std::string text = unpack_text(words, std::clamp<Word>(chars, 0, most));
  if (text.size() < length) text.append(length - text.size(), ' ');
  return text;
}

// Maps a three-way sign onto one of the six ordering operators. Any other operator yields false.
bool ordering_holds(Word op, int sign) {
  switch (op) {
    case kOpEq:
      return sign == 0;
    case kOpNe:
      return sign != 0;
    case kOpGt:
      return sign > 0;
    case kOpGe:
      return sign >= 0;
    case kOpLt:
      return sign < 0;
    case kOpLe:
      return sign <= 0;
    default:
      return false;
  }
}

// A text value against a text constant of CONSTANT_CHARS characters.
bool text_condition_holds(const RowValue& value, Word op, std::span<const Word> constant,
                          Word constant_chars) {
  // The value's HI word is taken as its character count, limited to four characters per word.
  const Word value_chars = std::clamp<Word>(value.hi, 0, static_cast<Word>(value.words.size()) * 4);
  if (op == kOpEqs) {
    return LSTRNG(value.words, 1, value_chars, constant, 1, constant_chars) > 0;
  }
  // Both texts are padded with blanks to the longer length before they are compared. For example,
  // "AB" against "ABC" becomes "AB " against "ABC", and since a blank sorts below 'C', GT fails
  // and LT holds.
  const std::size_t length = static_cast<std::size_t>(std::max(value_chars, constant_chars));
  const std::string stored = padded_text(value.words, value_chars, length);
  const std::string compared = padded_text(constant, constant_chars, length);
  const int order = stored.compare(compared);
  return ordering_holds(op, order < 0 ? -1 : (order > 0 ? 1 : 0));
}

// A condition comparing the value with its constant.
bool value_condition_holds(const CompiledCondition& condition, const RowValue& value) {
  // An absent or empty value is replaced by a single null word, so KOMPXX always has at least one
  // word to work with.
  const std::span<const Word> stored = value.present ? value.words : std::span<const Word>();
  static constexpr std::array<Word, 1> kNull = {kNullValue};
  const std::span<const Word> v1 = stored.empty() ? std::span<const Word>(kNull) : stored;
  const Word op = condition.op;
  if (op == kOpExists || op == kOpFails) {
    Word c = 0;
    KOMPXX(Tolerance{}, v1, v1, 0, op, c, condition.element);
    return c != 0;
  }
  // For every operator except EXISTS and FAILS, a null value makes the condition fail.
  if (v1[0] == kNullValue) return false;
  const RuleConditionRow& row = condition.row;
  const std::span<const Word> constant(row.value);
  // The integer and real constants sit in the first word of ZLRULVAL. For a DOUBLE attribute, that
  // 32-bit constant is first turned into a float and stored as a two-word element. Other element
  // types compare the value directly against one constant word.
  if (row.kind == kRuleKindInteger || row.kind == kRuleKindReal) {
    if (op == kOpEqs) return false;
    Word c = 0;
    if (condition.element == kTypeDouble) {
      std::array<Word, 2> element{};
      const float real = row.kind == kRuleKindReal ? std::bit_cast<float>(row.value[0])
                                                   : static_cast<float>(row.value[0]);
      store_double_element(element, real);
      KOMPXX(Tolerance{}, v1, element, 2, op, c, kTypeDouble);
    } else {
      KOMPXX(Tolerance{}, v1, constant, 1, op, c, condition.element);
    }
    return c != 0;
  }
  // Only a text kind is left at this point: one that is not negative and has a zero low part. Its
  // high part gives the character count, which is capped at 40. A text constant is only compared
  // with a text attribute.
  if (row.kind == kRuleKindAttribute || row.kind < 0 || packed_lo(row.kind) != 0) return false;
  if (condition.element != kTypeTextValue) return false;
  const Word chars = std::min<Word>(packed_hi(row.kind), kRuleValueChars);
  return text_condition_holds(value, op, constant, chars);
}

// The search an attribute comparison makes: EQA and NEA look for an equal
// value, GTA for one greater or equal, GEA greater, LTA less or equal, LEA
// less.
Word search_operator(Word op) {
  switch (op) {
    case kOpGta:
      return kOpGe;
    case kOpGea:
      return kOpGt;
    case kOpLta:
      return kOpLe;
    case kOpLea:
      return kOpLt;
    default:
      return kOpEq;
  }
}

// Whether stored value X stands in OP to the candidate's value V, as the row
// search decides it for a condition "attribute OP value" (no tolerance).
bool stored_value_matches(std::span<const Word> x, Word x_hi, std::span<const Word> v, Word v_hi,
                          Word op, Word element) {
  // A null stored value never matches, and neither does a value of a different shape (another HI,
  // or another word count) than the candidate's.
  if (x.empty() || x[0] == kNullValue) return false;
  if (x_hi != v_hi || x.size() != v.size()) return false;
  Word c = 0;
  KOMPXX(Tolerance{}, x, v, static_cast<Word>(x.size()), op, c, element);
  return c != 0;
}

// Real values are checked word by word. Double values are checked at every second word, because
// each element spans two words.
bool holds_nan(std::span<const Word> value, Word element) {
  if (element == kTypeRealValue) {
    return std::any_of(value.begin(), value.end(),
                       [](Word w) { return std::isnan(std::bit_cast<float>(w)); });
  }
  if (element == kTypeDouble) {
    for (std::size_t k = 0; k < value.size(); k += 2) {
      if (std::isnan(double_element_value(value[k]))) return true;
    }
  }
  return false;
}

// Used both as the sort order and as the lower_bound comparator, so the cached groups must be
// sorted with exactly this function.
bool value_less(std::span<const Word> a, std::span<const Word> b, Word element) {
  Word c = 0;
  KOMPXX(Tolerance{}, a, b, static_cast<Word>(a.size()), kOpLt, c, element);
  return c != 0;
}

// Reads the values of ATTRIBUTE of RELATION once.
CrossValues read_cross_values(Context& ctx, const Name8& relation, const Name8& attribute_name) {
  CrossValues values;
  RelationSchema schema;
  if (read_relation_schema(ctx.storage, relation, schema) != CatalogRead::kFound) return values;
  const SchemaAttribute* attribute = schema.attribute(attribute_name);
  if (attribute == nullptr) return values;
  values.exists = true;
  values.element = attribute->element;
  values.type = attribute->type;
  values.length_word = attribute->length;
  const SchemaAttribute found = *attribute;
  // Null and absent values are skipped. A value containing a NaN is set aside with its HI word
  // appended, because NaN does not fit the ordering that the sort and the binary search depend on.
  for_each_stored_row(ctx, relation, [&](std::span<const Word> row) {
    const RowValue value = locate_row_value(row, found.column, found.length);
    if (!value.present || value.words.empty() || value.words[0] == kNullValue) return true;
    std::vector<Word> words(value.words.begin(), value.words.end());
    if (holds_nan(words, values.element)) {
      words.push_back(value.hi);
      values.unordered.push_back(std::move(words));
      return true;
    }
    // Values are grouped by (HI, word count), because stored_value_matches only ever matches
    // values of the candidate's shape.
    values.sorted[{value.hi, static_cast<Word>(words.size())}].push_back(std::move(words));
    return true;
  });
  for (auto& [shape, group] : values.sorted) {
    std::sort(group.begin(), group.end(),
              [&](const auto& a, const auto& b) { return value_less(a, b, values.element); });
  }
  return values;
}

// Whether some value of CROSS stands in OP to V.
bool cross_value_found(const CrossValues& cross, std::span<const Word> v, Word v_hi, Word op) {
  const Word element = cross.element;
  // Values set aside for a NaN are checked first, one at a time, after their trailing HI word is
  // split off again.
  for (const std::vector<Word>& x : cross.unordered) {
    const std::span<const Word> words(x.data(), x.size() - 1);
    if (stored_value_matches(words, x.back(), v, v_hi, op, element)) return true;
  }
  const auto group = cross.sorted.find({v_hi, static_cast<Word>(v.size())});
  if (group == cross.sorted.end() || group->second.empty()) return false;
  const std::vector<std::vector<Word>>& values = group->second;
  // If the candidate itself contains a NaN, the ordering cannot be used, so every value in the
  // group is tried in turn.
  if (holds_nan(v, element)) {
    return std::any_of(values.begin(), values.end(), [&](const std::vector<Word>& x) {
      return stored_value_matches(x, v_hi, v, v_hi, op, element);
    });
  }
  // Within a sorted group, EQ needs a single lower_bound probe. GE and GT only need the largest
  // value, and LE and LT only the smallest. For example, with a group {3, 5, 9} and GTA 9, the
  // search is GE: 9 >= 9 is found, so GTA fails.
  switch (op) {
    case kOpEq: {
      const auto at = std::lower_bound(values.begin(), values.end(), v,
                                       [&](const std::vector<Word>& x, std::span<const Word> w) {
                                         return value_less(x, w, element);
                                       });
      return at != values.end() && stored_value_matches(*at, v_hi, v, v_hi, op, element);
    }
    case kOpGe:
    case kOpGt:
      return stored_value_matches(values.back(), v_hi, v, v_hi, op, element);
    default:
      return stored_value_matches(values.front(), v_hi, v, v_hi, op, element);
  }
}

// A condition comparing the value with the values of another attribute.
bool attribute_condition_holds(Context& ctx, const CompiledCondition& condition,
                               const RowValue& value, std::optional<SearchStateKeeper>& keeper) {
  const RuleConditionRow& row = condition.row;
  ActiveRules& rules = ctx.access.rules;
  const std::span<const Word> v = value.present ? value.words : std::span<const Word>();
  const Word search_op = search_operator(condition.op);
  bool found = false;
  // The relation's own schema is read again on every call, and its type must equal the condition's
  // type. The walk stops at the first stored row that matches.
  if (row.relation2 == rules.relation) {
    // The relation's own rows change as rows are stored: searched each time.
    if (!keeper) keeper.emplace(ctx);
    RelationSchema schema;
    if (read_relation_schema(ctx.storage, row.relation2, schema) != CatalogRead::kFound)
      return false;
    const SchemaAttribute* attribute = schema.attribute(row.attribute2);
    if (attribute == nullptr || attribute->type != condition.type) return false;
    const SchemaAttribute other = *attribute;
    for_each_stored_row(ctx, row.relation2, [&](std::span<const Word> stored) {
      const RowValue x = locate_row_value(stored, other.column, other.length);
      if (x.present &&
          stored_value_matches(x.words, x.hi, v, value.hi, search_op, condition.element)) {
        found = true;
        return false;
      }
      return true;
    });
  } else {
    // The values of another relation are read once per CHKRUL and cached. The keeper is needed
    // only on that first read, because that is when the searches move the scan state.
    const std::array<Word, 4> key = cross_key(row.relation2, row.attribute2);
    auto known = rules.cross.find(key);
    if (known == rules.cross.end()) {
      if (!keeper) keeper.emplace(ctx);
      CrossValues values = read_cross_values(ctx, row.relation2, row.attribute2);
      // Values read in part are not kept.
      if (rules.search_interrupted) return false;
      known = rules.cross.emplace(key, std::move(values)).first;
    }
    const CrossValues& cross = known->second;
    // When the relation or attribute is missing, or its type differs, the condition fails for
    // every operator, NEA included.
    if (!cross.exists || cross.type != condition.type) return false;
    found = cross_value_found(cross, v, value.hi, search_op);
  }
  // EQA holds when a match was found. NEA, GTA, GEA, LTA and LEA hold when no stored value
  // satisfied the inverted search.
  return condition.op == kOpEqa ? found : !found;
}

bool condition_holds(Context& ctx, const CompiledCondition& condition, std::span<const Word> row,
                     std::optional<SearchStateKeeper>& keeper) {
  const RowValue value = locate_row_value(row, condition.column, condition.length_word);
  // Operator codes from EQA upward are attribute comparisons; every code below that is a
  // comparison with a constant.
  if (condition.op >= kOpEqa) return attribute_condition_holds(ctx, condition, value, keeper);
  return value_condition_holds(condition, value);
}

// ---- gathering ----

struct RuleFields {
  const SchemaAttribute* name = nullptr;
  const SchemaAttribute* number = nullptr;
};

Word number_in(std::span<const Word> row, const SchemaAttribute& number) {
  const RowValue value = locate_row_value(row, number.column, number.length);
  // A rule number that is missing or empty is read as 0.
  return value.present && !value.words.empty() ? value.words[0] : 0;
}

CompiledCondition compile_condition(const RuleConditionRow& row, const RelationSchema& schema,
                                    bool& attribute_missing) {
  CompiledCondition condition;
  condition.row = row;
  // LOCBOO turns the first word of the operator as written into the operator code that the
  // comparisons switch on.
  condition.op = LOCBOO(row.op_word);
  condition.or_connector = row.connector == kConnectorOr;
  const SchemaAttribute* attribute = schema.attribute(row.attribute);
  // When the candidate relation lacks the attribute, the condition is kept without column or type,
  // and the rule is flagged so that CHKTUP answers -number before testing anything.
  if (attribute == nullptr) {
    attribute_missing = true;
    return condition;
  }
  condition.column = attribute->column;
  condition.length_word = attribute->length;
  condition.type = attribute->type;
  condition.element = attribute->element;
  return condition;
}

// ---- listing ----

void write_rule_line(Context& ctx, const std::string& text) {
  std::array<Word, (kRuleLineChars + 3) / 4> line{};
  pack_text(text, line);
  SPOUT(ctx, line, kRuleLineChars);
}

// The line starts out blank, and fields are placed at fixed 1-based columns: the attribute at 2,
// IN and its relation at 11 and 14, the operator (first three characters) at 23, and the constant
// or second attribute at 27.
std::string rule_line(const RuleConditionRow& row, Word next_connector) {
  std::array<Word, (kRuleLineChars + 3) / 4> line{};
  line.fill(kBlankWord);
  put_text(line, 2, name8_text(row.attribute));
  if (row.relation != Name8{}) {
    put_text(line, 11, "IN");
    put_text(line, 14, name8_text(row.relation));
  }
  put_text(line, 23, word_text(row.op_word).substr(0, 3));
  // This line shows the connector of the next condition, after the operand. Its column depends on
  // the operand's width: 38 for numbers, 50 for an attribute, 68 for a text.
  int connector_column = 38;
  if (row.kind == kRuleKindInteger) {
    Word err = 0;
    ITOC(line, 27, 10, row.value[0], err);
  } else if (row.kind == kRuleKindReal) {
    RTOC(line, 27, 10, std::bit_cast<float>(row.value[0]));
  } else if (row.kind == kRuleKindAttribute) {
    put_text(line, 27, name8_text(row.attribute2));
    put_text(line, 36, "IN");
    put_text(line, 39, name8_text(row.relation2));
    connector_column = 50;
  } else if (row.kind >= 0 && packed_lo(row.kind) == 0) {
    const Word chars = std::min<Word>(packed_hi(row.kind), kRuleValueChars);
    put_text(line, 27, unpack_text(row.value, chars));
    connector_column = 68;
  }
  // A connector of 0 marks the last condition, which ends without a connector.
  if (next_connector != 0) put_text(line, connector_column, word_text(next_connector));
  return unpack_text(line, kRuleLineChars);
}

}  // namespace

bool read_condition_row(std::span<const Word> row, RuleConditionRow& condition) {
  // Word positions follow the ZLRULRDT layout. The index is 0-based, so row[9] is word 10
  // (ZLRULTYP) and the value starts at word 15.
  if (row.size() < static_cast<std::size_t>(kConditionRowWords)) return false;
  condition.number = row[0];
  condition.connector = row[1];
  condition.attribute = name_at(row, 4);
  condition.relation = name_at(row, 6);
  condition.op_word = row[7];
  condition.kind = row[9];
  condition.attribute2 = name_at(row, 11);
  condition.relation2 = name_at(row, 13);
  std::copy_n(row.begin() + 14, kRuleValueWords, condition.value.begin());
  return true;
}

bool for_each_stored_row(Context& ctx, const Name8& name,
                         const std::function<bool(std::span<const Word>)>& visit) {
  // LOCREL answers 0 when it finds the relation.
  if (name == Name8{} || LOCREL(ctx.storage, name) != 0) return false;
  // The search runs with an empty ConditionTable, and the reads go through kRuleSlot.
  clear_conditions(ctx.access.conditions);
  std::array<Word, kMaxRowWords> row{};
  for (;;) {
    // The interrupt is polled before every row, so even a long relation can be stopped between
    // rows.
    if (pending_interrupt() != InterruptRequest::kNone) {
      ctx.access.rules.search_interrupted = true;
      break;
    }
    Word length = 0;
    ZLLOOK(ctx, row, kRuleSlot, 0, length);
    if (ctx.storage.status == kSearchInterrupted) {
      // The search took the cancel; it stays pending for the record reader.
      ctx.access.rules.search_interrupted = true;
      if (!end_requested()) request_interrupt(InterruptRequest::kCancel);
      break;
    }
    // Any other nonzero status ends the walk. That includes the status that marks the end of the
    // rows.
    if (ctx.storage.status != 0) break;
    const auto words = std::span<const Word>(row).first(
        static_cast<std::size_t>(std::clamp<Word>(length, 0, kMaxRowWords)));
    if (!visit(words)) break;
  }
  // The end-of-rows status is cleared to 0, but a storage fault is left in place for the caller.
  if (!storage_fault(ctx)) ctx.storage.status = 0;
  return true;
}

void CHKRUL(Context& ctx, const Name8& relname) {
  ActiveRules& rules = ctx.access.rules;
  // Starting over also empties the cache of other relations' values, so a new CHKRUL reads them
  // again.
  rules = ActiveRules{};
  rules.relation = relname;
  RelationSchema directory;
  const CatalogRead directory_read =
      read_relation_schema(ctx.storage, kRuleDirectoryRelation, directory);
  if (directory_read == CatalogRead::kStorageFault) return;
  // A database without a rule directory has no rules: checking stays off and no status is set.
  if (directory_read == CatalogRead::kNotFound) return;
  const SchemaAttribute* name_field = directory.attribute(kRuleRelationField);
  const SchemaAttribute* number_field = directory.attribute(kRuleNumberField);
  if (name_field == nullptr || number_field == nullptr) {
    ctx.storage.status = kStatusRuleRelation;
    return;
  }
  const SchemaAttribute name_at_column = *name_field;
  const SchemaAttribute number_at_column = *number_field;
  std::vector<Word> numbers;
  bool too_many = false;
  // A directory row counts when its first two ZLRULNAM words equal RELNAME. At the eleventh such
  // row, the walk stops with too_many set.
  for_each_stored_row(ctx, kRuleDirectoryRelation, [&](std::span<const Word> row) {
    const RowValue name = locate_row_value(row, name_at_column.column, name_at_column.length);
    if (!name.present || name.words.size() < 2 || Name8{{name.words[0], name.words[1]}} != relname)
      return true;
    if (static_cast<int>(numbers.size()) == kMaxRulesPerRelation) {
      too_many = true;
      return false;
    }
    numbers.push_back(number_in(row, number_at_column));
    return true;
  });
  if (storage_fault(ctx) || stopped_by_interrupt(ctx)) return;
  if (too_many) {
    ctx.storage.status = kStatusTooManyRules;
    return;
  }
  if (numbers.empty()) return;

  RelationSchema conditions;
  const CatalogRead conditions_read =
      read_relation_schema(ctx.storage, kRuleConditionRelation, conditions);
  if (conditions_read == CatalogRead::kStorageFault) return;
  if (conditions_read == CatalogRead::kNotFound ||
      conditions.attribute(kRuleNumberField) == nullptr) {
    ctx.storage.status = kStatusRuleRelation;
    return;
  }
  RelationSchema candidate;
  // When RELNAME itself is not found, the candidate schema stays empty, so every rule that has a
  // condition is flagged attribute_missing.
  if (read_relation_schema(ctx.storage, relname, candidate) == CatalogRead::kStorageFault) return;
  for (const Word number : numbers) rules.rules.push_back(GatheredRule{number, false, {}});
  for_each_stored_row(ctx, kRuleConditionRelation, [&](std::span<const Word> row) {
    RuleConditionRow condition;
    if (!read_condition_row(row, condition)) return true;
    // Each condition row is compiled into every gathered rule with its number. Within a rule, the
    // conditions keep the order in which they are stored.
    for (GatheredRule& rule : rules.rules) {
      if (rule.number != condition.number) continue;
      rule.conditions.push_back(compile_condition(condition, candidate, rule.attribute_missing));
    }
    return true;
  });
  if (storage_fault(ctx) || stopped_by_interrupt(ctx)) return;
  // Checking is switched on even if a rule has no conditions; such a rule always holds.
  rules.checking = true;
  ctx.storage.status = 0;
}

void CHKTUP(Context& ctx, std::span<const Word> row, Word& result) {
  result = 0;
  // The flag is cleared for each row, so an interrupt left from an earlier row does not end this
  // one.
  ctx.access.rules.search_interrupted = false;
  std::optional<SearchStateKeeper> keeper;
  // Reading another relation's values adds to the cache beside the rules,
  // never to the rules themselves.
  const std::vector<GatheredRule>& rules = ctx.access.rules.rules;
  // Rules are tested in gathered order, and the first broken rule decides the result. The keeper,
  // if one was created, restores the search state on every return.
  for (const GatheredRule& rule : rules) {
    if (rule.attribute_missing) {
      result = -rule.number;
      return;
    }
    // The fold starts from true and combines strictly from left to right. For example, A AND B OR
    // C gives ((true && A) && B) || C. A first condition joined by AND therefore yields its own
    // result.
    bool holds = true;
    for (const CompiledCondition& condition : rule.conditions) {
      const bool t = condition_holds(ctx, condition, row, keeper);
      if (ctx.access.rules.search_interrupted) {
        result = -rule.number;
        return;
      }
      holds = condition.or_connector ? (holds || t) : (holds && t);
    }
    if (!holds) {
      result = rule.number;
      return;
    }
  }
}

bool rules_apply(const Context& ctx) {
  // CHECK must be exactly 1, and CHKRUL must have switched checking on.
  return ctx.storage.db.rule_checking == 1 && ctx.access.rules.checking;
}

bool gather_rules(Context& ctx, const Name8& name) {
  CHKRUL(ctx, name);
  const Word status = ctx.storage.status;
  if (status == kStatusRuleRelation) error_line(ctx, "UNRECOGNIZED RULE RELATION");
  if (status == kStatusTooManyRules) {
    error_line(ctx, "MORE THAN 10 RULES APPLY TO THIS RELATION");
  }
  // Statuses 110 and above include 111 and every storage fault, so all of them end the command.
  // The interrupt status -2 is excluded on its own line because it lies below 110.
  return status < kStatusRuleRelation && status != kSearchInterrupted;
}

Word rule_broken_by(Context& ctx, std::span<const Word> row) {
  if (!rules_apply(ctx)) return 0;
  Word result = 0;
  CHKTUP(ctx, row, result);
  return result;
}

void PRULE(Context& ctx, Word n) {
  write_rule_line(ctx, " RULE NUMBER " + integer_field(n, 5));
  std::vector<RuleConditionRow> conditions;
  {
    // The keeper is scoped to the read, so the search state is back in place before any line is
    // written.
    SearchStateKeeper keeper(ctx);
    for_each_stored_row(ctx, kRuleConditionRelation, [&](std::span<const Word> row) {
      RuleConditionRow condition;
      if (read_condition_row(row, condition) && condition.number == n)
        conditions.push_back(condition);
      return true;
    });
  }
  for (std::size_t k = 0; k < conditions.size(); ++k) {
    // Each printed line carries the connector of the condition after it, which is why the
    // conditions are gathered before anything is printed.
    const Word next = k + 1 < conditions.size() ? conditions[k + 1].connector : 0;
    write_rule_line(ctx, rule_line(conditions[k], next));
  }
}

void print_rule_on_message_unit(Context& ctx, Word n) {
  // The report unit is swapped for the call and put back afterwards, whatever PRULE writes.
  const Word report_unit = ctx.session.units.report_unit;
  ctx.session.units.report_unit = ctx.session.units.message_unit;
  PRULE(ctx, n);
  ctx.session.units.report_unit = report_unit;
}

}  // namespace zel
