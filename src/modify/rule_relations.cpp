/*
 * Keeps rules in two relations. The directory, kRuleDirectoryRelation, has ZLRULNAM for the owning
 * relation and ZLRULNUM for the rule number. The condition relation, kRuleConditionRelation, has
 * ZLRULNUM and two attribute/relation name pairs. Deletions go through delete_rule_rows, which
 * searches ZLRULNUM and removes matches with RowRemover. Renames go through rewrite_rule_rows,
 * which scans every row and rewrites those a callback changed. rule_owners links rule numbers to
 * relations so a condition with a blank relation can be placed. Each search overwrites
 * ctx.access.conditions and reports through storage.status.
 */
#include "modify/rule_relations.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>

#include "access/condition_table.h"
#include "access/integrity_rules.h"
#include "access/relation_schema.h"
#include "access/row_search.h"
#include "context.h"
#include "ground/data_type.h"
#include "ground/row_value.h"
#include "modify/row_upkeep.h"
#include "services/messages.h"
#include "storage/relation_table.h"
#include "storage/row_storage.h"

namespace zel {

namespace {

// Column names of the rule relations, looked up in each schema by name.
const Name8 kRuleRelationName = make_name8("ZLRULNAM");
const Name8 kRuleNumber = make_name8("ZLRULNUM");
const Name8 kConditionAttribute1 = make_name8("ZLRULAN1");
const Name8 kConditionRelation1 = make_name8("ZLRULRN1");
const Name8 kConditionAttribute2 = make_name8("ZLRULAN2");
const Name8 kConditionRelation2 = make_name8("ZLRULRN2");

// A name field of a rule row (a TEXT value of 8 characters); absent when
// the attribute is missing or the value does not lie in the row.
bool read_name(std::span<const Word> row, const SchemaAttribute* attribute, Name8& name) {
  if (attribute == nullptr) return false;
  const RowValue value = locate_row_value(row, attribute->column, attribute->length);
  // An eight-character name takes two words, so a shorter value is treated as absent.
  if (!value.present || value.words.size() < 2) return false;
  name = Name8{{value.words[0], value.words[1]}};
  return true;
}

bool write_name(std::span<Word> row, const SchemaAttribute* attribute, const Name8& name) {
  // Only a fixed-length field of at least two words is written in place.
  if (attribute == nullptr || attribute->variable_length() || attribute->lo < 2) return false;
  // Columns are 1-based: column 3 takes row[2] and row[3], so the row needs at least four words.
  if (attribute->column < 1 || attribute->column + 1 > static_cast<Word>(row.size())) return false;
  row[attribute->column - 1] = name.w[0];
  row[attribute->column] = name.w[1];
  return true;
}

Word read_number(std::span<const Word> row, const SchemaAttribute* attribute) {
  if (attribute == nullptr) return 0;
  const RowValue value = locate_row_value(row, attribute->column, attribute->length);
  // A missing number reads as 0, which delete_rules_of_relation skips.
  return value.present && !value.words.empty() ? value.words[0] : 0;
}

// The search of one condition, ZLRULNUM EQ NUMBER, that no key drives.
void select_rule_number(ConditionTable& table, const SchemaAttribute& number_attribute,
                        Word number) {
  // The table in ctx.access is reset, so any compiled conditions there are lost.
  clear_conditions(table);
  table.condition_count = 1;
  table.connector[0] = kConnectorAnd;
  table.column[0] = number_attribute.column;
  table.length_word[0] = number_attribute.length;
  table.base_type[0] = number_attribute.element;
  table.op[0] = kOpEq;
  // The start fields index from 1 into the value and shape pools, whose first slot holds the
  // number.
  table.value_start[0] = 1;
  table.value_count[0] = 1;
  table.shape_start[0] = 1;
  table.value_pool[0] = number;
  table.value_shapes[0] = number_attribute.length;
  // With no search key, the rows are scanned with no limit on their count.
  table.search_key = 0;
  table.row_bound = kNoRowLimit;
}

enum class RuleRows { kMissing, kSearched };

// Deletes the rows of rule relation RELATION that carry NUMBER; DELETED
// counts them.
RuleRows delete_rule_rows(Context& ctx, const Name8& relation, Word number, Word& deleted) {
  deleted = 0;
  RelationSchema schema;
  if (read_relation_schema(ctx.storage, relation, schema) != CatalogRead::kFound) {
    return RuleRows::kMissing;
  }
  const SchemaAttribute* number_attribute = schema.attribute(kRuleNumber);
  if (number_attribute == nullptr) return RuleRows::kMissing;
  select_rule_number(ctx.access.conditions, *number_attribute, number);
  RowRemover remover(schema);
  std::array<Word, kMaxRowWords> row{};
  for (;;) {
    Word length = 0;
    // ZLLOOK fills ROW and LENGTH for each match; any nonzero status, end of rows or fault, ends
    // the loop.
    ZLLOOK(ctx, row, kModifySlot, 0, length);
    if (ctx.storage.status != 0) break;
    const Word id = ctx.storage.scan.current_row_id;
    // LENGTH is clamped to the buffer before the row is viewed.
    const auto words = std::span<const Word>(row).first(std::min<std::size_t>(length, row.size()));
    if (!remover.remove(ctx.storage, id, words)) break;
  }
  deleted = remover.removed();
  if (deleted > 0) {
    // store_relation_rows may change the status; the search's ending status is restored for the
    // caller.
    const Word search_status = ctx.storage.status;
    (void)store_relation_rows(ctx, relation,
                              {remover.first_row(), schema.last_row, remover.removed(), false});
    ctx.storage.status = search_status;
  }
  return RuleRows::kSearched;
}

bool storage_fault(const Context& ctx) {
  // Here any positive status counts as a fault, unlike the threshold in modify.cpp.
  return ctx.storage.status > 0;
}

// Reads every row of a rule relation, lets CHANGE_ROW change it, and
// rewrites the rows it changed in place.
template <typename ChangeRow>
bool rewrite_rule_rows(Context& ctx, const Name8& relation, ChangeRow change_row) {
  RelationSchema schema;
  if (read_relation_schema(ctx.storage, relation, schema) != CatalogRead::kFound) return false;
  clear_conditions(ctx.access.conditions);
  std::array<Word, kMaxRowWords> row{};
  for (;;) {
    Word length = 0;
    ZLLOOK(ctx, row, kModifySlot, 0, length);
    if (ctx.storage.status != 0) break;
    const std::span<Word> words =
        std::span<Word>(row).first(std::min<std::size_t>(length, row.size()));
    // Rows the callback left alone are not written back.
    if (!change_row(schema, words)) continue;
    // The changed words go back to the same row id with the same length.
    PUTDAT(ctx.storage, kModifySlot, ctx.storage.scan.current_row_id, words, length);
    if (storage_fault(ctx)) break;
  }
  // A non-fault end of the search is cleared. The result is true whenever the relation was found,
  // even when a fault cut the scan short.
  if (!storage_fault(ctx)) ctx.storage.status = 0;
  return true;
}

// Rule number -> the relation the rule belongs to, from the directory.
std::map<Word, Name8> rule_owners(Context& ctx) {
  std::map<Word, Name8> owners;
  RelationSchema schema;
  if (read_relation_schema(ctx.storage, kRuleDirectoryRelation, schema) != CatalogRead::kFound) {
    return owners;
  }
  const SchemaAttribute* name = schema.attribute(kRuleRelationName);
  const SchemaAttribute* number = schema.attribute(kRuleNumber);
  clear_conditions(ctx.access.conditions);
  std::array<Word, kMaxRowWords> row{};
  for (;;) {
    Word length = 0;
    ZLLOOK(ctx, row, kModifySlot, 0, length);
    if (ctx.storage.status != 0) break;
    const auto words = std::span<const Word>(row).first(std::min<std::size_t>(length, row.size()));
    Name8 owner;
    // For a repeated rule number, emplace keeps the first owner seen.
    if (read_name(words, name, owner)) owners.emplace(read_number(words, number), owner);
  }
  if (!storage_fault(ctx)) ctx.storage.status = 0;
  return owners;
}

}  // namespace

void RULDEL(Context& ctx, const Name8& rule_relation, Word rule_number) {
  // Numbers of 0 or less, including a non-integer item, are refused.
  if (rule_number <= 0) {
    WARN(ctx, kMsgCommandSyntax);
    ctx.storage.status = kNoSuchRule;
    return;
  }
  Word deleted = 0;
  // kMissing means the relation or its ZLRULNUM column could not be found.
  if (delete_rule_rows(ctx, rule_relation, rule_number, deleted) == RuleRows::kMissing) {
    write_message(ctx, " -WARNING- RULES DO NOT EXIST");
    ctx.storage.status = kNoSuchRule;
    return;
  }
  // A fault from the search stays in the status for the caller.
  if (storage_fault(ctx)) return;
  ctx.storage.status = 0;
  if (deleted == 0) {
    write_message(ctx, " -WARNING- RULE" + integer_field(rule_number, 4) + " DOES NOT EXIST");
    ctx.storage.status = kNoSuchRule;
  }
  // delete_rule calls this for the condition relation second, so the summary is written once; it
  // shows 1 when rows were deleted, else 0.
  if (rule_relation == kRuleConditionRelation) {
    write_message(ctx, "  " + integer_field(deleted > 0 ? 1 : 0, 6) + " RULES DELETED");
  }
}

void delete_rules_of_relation(Context& ctx, const Name8& relation) {
  // The owners are read in full before any deletion, because each deletion reuses the condition
  // table and the scan.
  for (const auto& [number, owner] : rule_owners(ctx)) {
    if (owner != relation || number <= 0) continue;
    Word deleted = 0;
    (void)delete_rule_rows(ctx, kRuleDirectoryRelation, number, deleted);
    if (storage_fault(ctx)) return;
    (void)delete_rule_rows(ctx, kRuleConditionRelation, number, deleted);
    if (storage_fault(ctx)) return;
  }
  // Left after deleting all the relation's rules without a fault.
  ctx.storage.status = 0;
}

Word rename_attribute_in_rules(Context& ctx, const Name8& old_name, const Name8& new_name,
                               const std::vector<Name8>& renamed_in) {
  const std::map<Word, Name8> owners = rule_owners(ctx);
  const auto renamed_here = [&](const Name8& relation) {
    return std::find(renamed_in.begin(), renamed_in.end(), relation) != renamed_in.end();
  };
  Word changed = 0;
  const bool found = rewrite_rule_rows(
      ctx, kRuleConditionRelation, [&](const RelationSchema& schema, std::span<Word> row) {
        // The rule's owner is found by the number in the condition row, and can be absent.
        const auto owner = owners.find(read_number(row, schema.attribute(kRuleNumber)));
        bool row_changed = false;
        const std::array<std::array<Name8, 2>, 2> fields = {
            {{kConditionAttribute1, kConditionRelation1},
             {kConditionAttribute2, kConditionRelation2}}};
        for (const auto& [attribute_field, relation_field] : fields) {
          Name8 attribute;
          Name8 relation;
          const SchemaAttribute* attribute_column = schema.attribute(attribute_field);
          if (!read_name(row, attribute_column, attribute) || attribute != old_name) continue;
          if (!read_name(row, schema.attribute(relation_field), relation)) continue;
          // A condition written without IN tests the relation of its rule.
          if (relation == Name8{} && owner != owners.end()) relation = owner->second;
          // Example: renamed_in holds R. A condition on OLD with a blank relation in a rule owned
          // by R is rewritten; one naming relation S is not.
          if (!renamed_here(relation)) continue;
          if (!write_name(row, attribute_column, new_name)) continue;
          row_changed = true;
          // The count is of fields, so a row with both conditions on the old name adds 2.
          ++changed;
        }
        return row_changed;
      });
  // -1 tells RNAMEA that the condition relation was not found.
  return found ? changed : -1;
}

void rename_relation_in_rules(Context& ctx, const Name8& old_name, const Name8& new_name) {
  const auto rename_field = [&](const SchemaAttribute* field, std::span<Word> row) {
    Name8 name;
    // The field is written only when its current name equals the old one.
    return read_name(row, field, name) && name == old_name && write_name(row, field, new_name);
  };
  (void)rewrite_rule_rows(ctx, kRuleDirectoryRelation,
                          [&](const RelationSchema& schema, std::span<Word> row) {
                            return rename_field(schema.attribute(kRuleRelationName), row);
                          });
  // The condition relation is changed only if the directory pass ended without a fault.
  if (storage_fault(ctx)) return;
  (void)rewrite_rule_rows(
      ctx, kRuleConditionRelation, [&](const RelationSchema& schema, std::span<Word> row) {
        const bool first = rename_field(schema.attribute(kConditionRelation1), row);
        const bool second = rename_field(schema.attribute(kConditionRelation2), row);
        // Both fields are renamed before they are combined, so neither call is skipped.
        return first || second;
      });
}

// CHKRUL gathers the relation's rules when the rule checking switch is on
// (its faults, "UNRECOGNIZED RULE RELATION" or "MORE THAN 10 RULES APPLY TO
// THIS RELATION", already reported); CHKTUP tests each row.
ChangeRules gather_rules_for_change(Context& ctx, const Name8& relation) {
  // Rule checking is on only when the switch equals 1.
  if (ctx.storage.db.rule_checking != 1) return ChangeRules::kNone;
  if (!gather_rules(ctx, relation)) return ChangeRules::kFault;
  return rules_apply(ctx) ? ChangeRules::kApply : ChangeRules::kNone;
}

Word check_row_against_rules(Context& ctx, std::span<const Word> row) {
  return rule_broken_by(ctx, row);
}

void report_rule_refusal(Context& ctx, Word row_number, Word result) {
  // A positive result is the broken rule's number, which is printed. A negative one is the negated
  // number of a rule that could not be run: -5 reports rule 5. A result of 0 reports nothing.
  if (result > 0) {
    write_message(ctx, " -ERROR- ROW" + integer_field(row_number, 4) +
                           " FAILS TO SATISFY THE FOLLOWING RULE");
    print_rule_on_message_unit(ctx, result);
  } else if (result < 0) {
    write_message(ctx, " -ERROR- UNABLE TO PROCESS RULE " + integer_field(-result, 3));
  }
}

}  // namespace zel
