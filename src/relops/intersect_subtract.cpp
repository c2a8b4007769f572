/*
 * Builds a new relation from two source relations that share attributes. INTERSECT keeps each
 * combination of an item-2 row with every item-4 row that agrees on all common attributes.
 * SUBTRACT keeps each item-4 row that has no such partner among the item-2 rows. run_set_command
 * checks the form, opens both relations, lays out the result, lists the common attributes as
 * seven-word pair entries, creates the result and calls ISECT or SUBTRC. Both walk one relation
 * row by row and search the other through the condition table, testing each candidate with
 * partners.
 */
#include "relops/intersect_subtract.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "access/condition_table.h"
#include "access/relation_schema.h"
#include "access/row_search.h"
#include "context.h"
#include "ground/row_id.h"
#include "ground/row_value.h"
#include "lexer/item_access.h"
#include "relops/result_relation.h"
#include "services/messages.h"
#include "storage/row_storage.h"

namespace zel {

namespace {

// Item positions: INTERSECT a WITH b FORMING c USING names, or SUBTRACT a FROM b FORMING c USING
// names, where item 1 is the command word.
constexpr int kNamedItem = 2;
constexpr int kOtherItem = 4;
constexpr int kResultItem = 6;
constexpr int kUsingItem = 7;
// Each common attribute takes kPairWords words in the pair list; kDifferentShapes in its length
// word marks values whose type or length differ between the two relations.
constexpr int kPairWords = 7;
constexpr Word kDifferentShapes = -1;

enum class SetOperation { kIntersect, kSubtract };

struct SetCommand {
  SetOperation operation = SetOperation::kIntersect;
  RelationSchema named;  // the relation of item 2
  RelationSchema other;  // the relation of item 4
  // INTERSECT walks rel1 (item 2) and searches rel2; SUBTRACT walks the
  // relation whose rows are kept (item 4) and searches item 2's.
  const RelationSchema& walked() const {
    return operation == SetOperation::kIntersect ? named : other;
  }
  const RelationSchema& searched() const {
    return operation == SetOperation::kIntersect ? other : named;
  }
};

bool read_set_form(const Context& ctx, SetOperation operation) {
  const int items = LXITEM(ctx.lexer);
  // Exactly six items means no USING; more need USING at item 7 and a name after it. For example,
  // "INTERSECT A WITH B FORMING C USING X" has 8 items and passes, while the same command ending
  // at USING has 7 and fails.
  if (items < kResultItem) return false;
  const bool joined = operation == SetOperation::kIntersect ? keyword_at(ctx.lexer, 3, "WITH", 4)
                                                            : keyword_at(ctx.lexer, 3, "FROM", 4);
  if (!joined || !keyword_at(ctx.lexer, 5, "FORMING", 7)) return false;
  if (items == kResultItem) return true;
  // USING with no names would make a relation without attributes.
  return keyword_at(ctx.lexer, kUsingItem, "USING", 5) && items > kUsingItem;
}

bool has_using_list(const Context& ctx) {
  // Relies on read_set_form having accepted the command, so any item past the sixth means a USING
  // list is present.
  return LXITEM(ctx.lexer) > kResultItem;
}

bool using_list_fits(Context& ctx, std::size_t capacity) {
  // Counts the names after item 7: with 9 items, two names are listed. A repeated name is counted
  // twice.
  const auto listed = static_cast<std::size_t>(LXITEM(ctx.lexer) - kUsingItem);
  if (listed <= capacity) return true;
  error_line(ctx, "TOO MANY ATTRIBUTES SPECIFIED");
  return false;
}

bool intersect_layout(Context& ctx, const SetCommand& command, ResultLayout& layout) {
  const RelationSchema& first = command.named;
  const RelationSchema& second = command.other;
  // Without USING the result has every attribute of item 2's relation, then item 4's attributes
  // whose names item 2 lacks, so a common name appears once, taken from item 2.
  if (!has_using_list(ctx)) {
    for (const SchemaAttribute& attribute : first.attributes) layout.add(attribute, Source::kFirst);
    for (const SchemaAttribute& attribute : second.attributes) {
      if (first.attribute(attribute.name) == nullptr) layout.add(attribute, Source::kSecond);
    }
    return true;
  }
  if (!using_list_fits(ctx, first.attributes.size() + second.attributes.size())) return false;
  bool all_found = true;
  for (int item = kUsingItem + 1; item <= LXITEM(ctx.lexer); ++item) {
    const Name8 name = item_name8(ctx.lexer, item);
    // A name found in both relations is taken from item 2's relation; the loop goes on after a
    // missing name, so every missing one is reported.
    if (const SchemaAttribute* attribute = first.attribute(name)) {
      layout.add(*attribute, Source::kFirst);
    } else if (const SchemaAttribute* attribute = second.attribute(name)) {
      layout.add(*attribute, Source::kSecond);
    } else {
      error_line(ctx, name8_text(name) + " IS NOT COMMON TO EITHER RELATION");
      all_found = false;
    }
  }
  return all_found;
}

bool subtract_layout(Context& ctx, const SetCommand& command, ResultLayout& layout) {
  const RelationSchema& kept = command.other;
  // Result rows are copies of the walked item-4 rows, so every attribute comes from that relation
  // as the first source.
  if (!has_using_list(ctx)) {
    for (const SchemaAttribute& attribute : kept.attributes) layout.add(attribute, Source::kFirst);
    return true;
  }
  if (!using_list_fits(ctx, kept.attributes.size())) return false;
  bool all_found = true;
  for (int item = kUsingItem + 1; item <= LXITEM(ctx.lexer); ++item) {
    const Name8 name = item_name8(ctx.lexer, item);
    if (const SchemaAttribute* attribute = kept.attribute(name)) {
      layout.add(*attribute, Source::kFirst);
    } else {
      WARN(ctx, kMsgAttributeNotInRelation, name, kept.name);
      all_found = false;
    }
  }
  return all_found;
}

// The common attributes in the walked relation's order, as PTRS entries.
std::vector<Word> common_pairs(const RelationSchema& walked, const RelationSchema& searched) {
  std::vector<Word> pairs;
  for (const SchemaAttribute& mine : walked.attributes) {
    const SchemaAttribute* theirs = searched.attribute(mine.name);
    if (theirs == nullptr) continue;
    const bool same_shape = mine.type == theirs->type && mine.length == theirs->length;
    // Word order is blank, 0, walked column, searched column, 0, length or kDifferentShapes, type;
    // so the first entry's walked column is pairs[2] and its length word pairs[5], which the
    // partner search reads.
    const Word entry[kPairWords] = {kBlankWord,     0, mine.column,
                                    theirs->column, 0, same_shape ? mine.length : kDifferentShapes,
                                    mine.type};
    pairs.insert(pairs.end(), std::begin(entry), std::end(entry));
  }
  return pairs;
}

bool pairs_found(Context& ctx, const SetCommand& command, std::span<const Word> pairs) {
  if (!pairs.empty()) return true;
  write_message(ctx, " -ERROR- RELATIONS " + name8_text(command.walked().name) + " AND " +
                         name8_text(command.searched().name) + " HAVE NO COMMON ATTRIBUTES");
  return false;
}

// The first common attribute, as the searched relation has it.
const SchemaAttribute& first_common_attribute(const RelationSchema& walked,
                                              const RelationSchema& searched) {
  // Scans in the same order as common_pairs, so the attribute found belongs to the first pair
  // entry.
  for (const SchemaAttribute& mine : walked.attributes) {
    if (const SchemaAttribute* theirs = searched.attribute(mine.name)) return *theirs;
  }
  return searched.attributes.front();  // not reached: the caller found common attributes
}

// The search of the other relation tests nothing (ConditionCount -1); it
// is narrowed by a key of the first common attribute when there is one.
void prepare_partner_search(Context& ctx, const RelationSchema& walked,
                            const RelationSchema& searched, std::span<const Word> pairs) {
  const SchemaAttribute& attribute = first_common_attribute(walked, searched);
  ConditionTable& table = ctx.access.conditions;
  // The table is reset to its defaults so no earlier conditions remain; only slot 0 is filled, and
  // its value is set anew for each walked row.
  table = ConditionTable{};
  table.condition_count = -1;
  table.connector[0] = kConnectorAnd;
  table.column[0] = attribute.column;
  table.length_word[0] = attribute.length;
  table.base_type[0] = attribute.element;
  table.value_start[0] = 1;
  table.value_count[0] = 1;
  table.shape_start[0] = 1;
  table.row_bound = kNoRowLimit;
  table.row_limit = kNoRowLimit;
  // A key of an attribute whose values differ in shape between the two
  // relations would never lead to a partner.
  table.search_key = pairs[5] == kDifferentShapes ? 0 : attribute.key;
}

RowValue pair_value(std::span<const Word> row, Word column, Word words) {
  // A length word of 0 marks a variable-length value, which is located differently from one of a
  // fixed number of words.
  if (words == 0) return locate_variable_value(row, column);
  return locate_row_value(row, column, words);
}

// Whether OTHER_ROW agrees with WALKED_ROW on every common attribute.
bool partners(std::span<const Word> walked_row, std::span<const Word> other_row,
              std::span<const Word> pairs) {
  const auto entries = static_cast<Word>(pairs.size() / kPairWords);
  Word entry = 1;
  for (;;) {
    Word walked_column = 0;
    Word other_column = 0;
    Word words = 0;
    Word type = 0;
    PTRS(walked_column, other_column, entry, entries, pairs, words, type);
    // When PTRS leaves entry at 0 the pair list is used up and every pair has agreed.
    if (entry == 0) return true;
    // A common attribute whose shapes differ can never agree, so such a pair rules out every
    // candidate.
    if (words < 0) return false;
    const RowValue mine = pair_value(walked_row, walked_column, words);
    const RowValue theirs = pair_value(other_row, other_column, words);
    // A value absent in either row fails the test, so two missing values do not count as agreeing.
    if (!mine.present || !theirs.present || mine.hi != theirs.hi ||
        !std::equal(mine.words.begin(), mine.words.end(), theirs.words.begin(),
                    theirs.words.end())) {
      return false;
    }
  }
}

// Starts the search of the other relation for WALKED_ROW: by key when the
// first common attribute has one there and the row's key word can be
// looked up, else over every row.
void start_partner_search(Context& ctx, const RelationSchema& searched,
                          std::span<const Word> walked_row, std::span<const Word> pairs) {
  ConditionTable& table = ctx.access.conditions;
  Word search_key = 0;
  if (table.search_key != 0) {
    // Uses the first pair entry's walked column and length word; when that length word is
    // kDifferentShapes the search key is already 0 and this branch is skipped.
    const RowValue value = pair_value(walked_row, pairs[2], packed_lo(pairs[5]));
    // Null key words are never entered in a key, yet a null agrees with a
    // null: such a row is matched without the key.
    if (value.present && !value.words.empty() && !is_null_value(value.words)) {
      table.value_pool[0] = value.words[0];
      search_key = table.search_key;
    }
  }
  restart_search(ctx, searched.first_row, search_key);
}

enum class SearchOutcome { kPartner, kNoMore, kStopped };

SearchOutcome next_partner(Context& ctx, std::span<const Word> walked_row,
                           std::span<const Word> pairs, std::span<const Word>& partner) {
  for (;;) {
    Word index = 0;
    Word length = 0;
    // Rows from the search are only candidates, narrowed by at most one attribute, so each is
    // tested on all common attributes and skipped when it disagrees.
    ZLLOOK(ctx, index, kSearchSlot, length);
    if (ctx.storage.status == kNoMoreRows) return SearchOutcome::kNoMore;
    // Any status other than the end of rows stops the whole command, not just this row's search.
    if (ctx.storage.status != 0) return SearchOutcome::kStopped;
    partner = row_words(ctx.storage, index, length);
    if (partners(walked_row, partner, pairs)) return SearchOutcome::kPartner;
  }
}

std::string_view operation_name(SetOperation operation) {
  return operation == SetOperation::kIntersect ? "INTERSECT" : "SUBTRACT";
}

void run_set_command(Context& ctx, SetOperation operation) {
  // The checks run in this order so that no result relation is created until both sources, the
  // result name, the layout, the common attributes and the row length have passed.
  if (!database_lock_granted(ctx)) return;
  if (!read_set_form(ctx, operation)) {
    WARN(ctx, kMsgCommandSyntax);
    return;
  }
  SetCommand command;
  command.operation = operation;
  if (!open_source_relation(ctx, kNamedItem, command.named)) return;
  if (!open_source_relation(ctx, kOtherItem, command.other)) return;
  if (!result_name_usable(ctx, kResultItem)) return;
  ResultLayout layout;
  const bool listed = operation == SetOperation::kIntersect ? intersect_layout(ctx, command, layout)
                                                            : subtract_layout(ctx, command, layout);
  if (!listed) return;
  const std::vector<Word> pairs = common_pairs(command.walked(), command.searched());
  if (!pairs_found(ctx, command, pairs)) return;
  if (!result_row_length_fits(ctx, layout)) return;

  ResultRelation result;
  const Name8 read_password =
      chosen_password(ctx, command.named.read_password, command.other.read_password);
  const Name8 modify_password =
      chosen_password(ctx, command.named.modify_password, command.other.modify_password);
  if (!result.create(ctx, item_name8(ctx.lexer, kResultItem), layout, read_password,
                     modify_password)) {
    return;
  }
  // The condition table must be ready before the walk, since start_partner_search reads its search
  // key for every walked row.
  prepare_partner_search(ctx, command.walked(), command.searched(), pairs);
  if (operation == SetOperation::kIntersect) {
    ISECT(ctx, command.walked(), command.searched(), layout, pairs, result);
  } else {
    SUBTRC(ctx, command.walked(), command.searched(), layout, pairs, result);
  }
  // An interrupted search still has its result finished, but no success line is written for it.
  const bool interrupted = ctx.storage.status == kSearchInterrupted;
  if (result.finish(ctx) && !interrupted) {
    report_success(ctx, operation_name(operation), result.count(), 6);
  }
}

}  // namespace

void ISECT(Context& ctx, const RelationSchema& walked, const RelationSchema& other,
           const ResultLayout& layout, std::span<const Word> pairs, ResultRelation& result) {
  RelationWalk walk(walked.first_row);
  std::vector<Word> row;
  ResultRow result_row;
  Word row_number = 0;
  int skipped = 0;
  // Each walked row yields one result row per partner, so a row with three partners adds three
  // rows and one with none adds nothing.
  while (walk.next(ctx, row)) {
    ++row_number;
    start_partner_search(ctx, other, row, pairs);
    bool too_long_told = false;
    std::span<const Word> partner;
    SearchOutcome outcome;
    while ((outcome = next_partner(ctx, row, pairs, partner)) == SearchOutcome::kPartner) {
      if (!build_result_row(layout, row, partner, result_row)) {
        // A walked row whose result rows are too long is warned about once, however many partners
        // it has; row_number gives its place in the walk.
        if (!too_long_told) warn_skipped_row(ctx, row_number, "RESULT ROW TOO LONG", skipped);
        too_long_told = true;
        continue;
      }
      // A failed append or a stopped search ends the whole walk; rows already appended stay in the
      // result.
      if (!result.append(ctx, result_row.data())) return;
    }
    if (outcome == SearchOutcome::kStopped) return;
  }
}

void SUBTRC(Context& ctx, const RelationSchema& walked, const RelationSchema& other,
            const ResultLayout& layout, std::span<const Word> pairs, ResultRelation& result) {
  RelationWalk walk(walked.first_row);
  std::vector<Word> row;
  ResultRow result_row;
  while (walk.next(ctx, row)) {
    start_partner_search(ctx, other, row, pairs);
    std::span<const Word> partner;
    // Only the first partner is sought, since one is enough to drop the row.
    const SearchOutcome outcome = next_partner(ctx, row, pairs, partner);
    if (outcome == SearchOutcome::kStopped) return;
    if (outcome == SearchOutcome::kPartner) continue;
    // A result row that does not fit is skipped without a warning, unlike in ISECT.
    if (!build_result_row(layout, row, {}, result_row)) continue;
    if (!result.append(ctx, result_row.data())) return;
  }
}

void ISREL(Context& ctx) {
  run_set_command(ctx, SetOperation::kIntersect);
}

void SUBREL(Context& ctx) {
  run_set_command(ctx, SetOperation::kSubtract);
}

}  // namespace zel
