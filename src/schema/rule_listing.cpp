/*
 * Lists the integrity rules for the database owner only: it collects the rule numbers from the
 * rule directory's rows in stored order and then has PRULE print each rule.
 */
#include "schema/rule_listing.h"

#include <span>
#include <vector>

#include "access/integrity_rules.h"
#include "access/relation_schema.h"
#include "context.h"
#include "ground/row_value.h"
#include "services/messages.h"

namespace zel {

void RULES(Context& ctx) {
  if (ctx.storage.db.user_password != ctx.storage.db.owner) {
    write_message(ctx, " -ERROR- YOU ARE NOT AUTHORIZED TO LOOK AT THE RULES");
    return;
  }
  RelationSchema directory;
  const CatalogRead read = read_relation_schema(ctx.storage, kRuleDirectoryRelation, directory);
  // A storage fault returns without a message of its own; a missing directory or number attribute
  // is reported as no rules.
  if (read == CatalogRead::kStorageFault) return;
  const SchemaAttribute* number = directory.attribute(kRuleNumberField);
  if (read == CatalogRead::kNotFound || number == nullptr) {
    write_message(ctx, " -WARNING- NO RULES DEFINED FOR THIS DATABASE");
    return;
  }
  // The numbers first: PRULE searches the rule relations itself.
  const SchemaAttribute field = *number;
  std::vector<Word> numbers;
  for_each_stored_row(ctx, kRuleDirectoryRelation, [&](std::span<const Word> row) {
    const RowValue value = locate_row_value(row, field.column, field.length);
    // A row without a number is listed as rule 0.
    const Word rule = value.present && !value.words.empty() ? value.words[0] : 0;
    // Only a number equal to the one just before it is skipped, so each run of equal numbers is
    // printed once.
    if (numbers.empty() || numbers.back() != rule) numbers.push_back(rule);
    return true;
  });
  for (const Word rule : numbers) PRULE(ctx, rule);
}

}  // namespace zel
