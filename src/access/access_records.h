// The records of the access layer: the compiled WHERE clause that the row
// search evaluates (ConditionTable, condition_table.h).
#pragma once

#include "access/condition_table.h"

namespace zel {

struct AccessState {
  ConditionTable conditions;
};

}  // namespace zel
