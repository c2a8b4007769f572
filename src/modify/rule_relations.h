// The modification commands' side of the integrity rules: deleting a rule
// (DELETE RULE, RULDEL), deleting the rules of a removed relation, keeping
// the names stored in the rule relations in step with RENAME, and the hooks
// through which CHANGE has its rows tested against the rules.
//
// The rules are rows of two ordinary relations: ZLRULRRC, the directory (the
// relation a rule belongs to, ZLRULNAM, and its number, ZLRULNUM), and
// ZLRULRDT, the conditions (among others the rule number ZLRULNUM, the
// attribute ZLRULAN1 and relation ZLRULRN1 tested, and for a comparison with
// another attribute ZLRULAN2 and ZLRULRN2). Their columns are taken from the
// catalogue. A relation name is blank in a condition written without IN:
// such a condition belongs to the relation of its rule. The rule relations
// are the system's own: these routines reach them without the modify
// permission the user's commands need.
#pragma once

#include <span>
#include <vector>

#include "ground/packed_text.h"

namespace zel {

struct Context;

// StorageStatus RULDEL leaves when nothing was deleted.
inline constexpr Word kNoSuchRule = 110;

// RULDEL(RELATION, N): deletes the rows of rule relation RELATION that carry
// rule number N, keeping its row count and first row. StorageStatus 0 when
// rows were deleted; 110 with a message when N is not positive (syntax), the
// relation or its ZLRULNUM is missing ("-WARNING- RULES DO NOT EXIST") or no
// row carries N ("-WARNING- RULE n DOES NOT EXIST"). For ZLRULRDT the line
// "  " 1 or 0 (6 columns) " RULES DELETED" follows.
void RULDEL(Context& ctx, const Name8& rule_relation, Word rule_number);

// Deletes, without a message, every rule that belongs to RELATION: its
// directory rows and its condition rows.
void delete_rules_of_relation(Context& ctx, const Name8& relation);

// After attribute OLD was renamed NEW in the relations RENAMED_IN: every
// condition naming OLD of one of those relations (by its IN relation, or
// for a condition without IN by the relation of its rule) names NEW. The
// number of attribute fields changed, or -1 when ZLRULRDT does not exist.
Word rename_attribute_in_rules(Context& ctx, const Name8& old_name, const Name8& new_name,
                               const std::vector<Name8>& renamed_in);

// After relation OLD was renamed NEW: the directory rows and the condition
// rows that name OLD name NEW.
void rename_relation_in_rules(Context& ctx, const Name8& old_name, const Name8& new_name);

// The rules CHANGE tests its changed rows against (CHKRUL, gathered for
// each relation before its rows are searched).
enum class ChangeRules { kNone, kApply, kFault };
ChangeRules gather_rules_for_change(Context& ctx, const Name8& relation);
// CHKTUP on a changed row: 0 when every gathered rule holds, n when rule n
// fails, -n when rule n cannot be processed.
Word check_row_against_rules(Context& ctx, std::span<const Word> row);
// The lines telling that the row with ROW_NUMBER in the search keeps its
// stored value because of RESULT (of check_row_against_rules).
void report_rule_refusal(Context& ctx, Word row_number, Word result);

}  // namespace zel
