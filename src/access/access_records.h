// The records of the access layer: the compiled WHERE clause that the row
// search evaluates (ConditionTable, condition_table.h) and the integrity
// rules gathered for the relation being loaded or changed (ActiveRules,
// integrity_rules.h).
#pragma once

#include "access/condition_table.h"
#include "access/integrity_rules.h"

namespace zel {

struct AccessState {
  ConditionTable conditions;
  ActiveRules rules;
};

}  // namespace zel
