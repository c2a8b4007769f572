// The one home of the commands and routines whose subsystems are not built
// yet, so that the dispatcher, the main routine and QUERY can already hand
// over to them. The commands do nothing beyond the checks their caller made.
// Whoever builds a subsystem moves its routines to their home module and
// deletes them here. The module sits below every command so that any caller
// can reach it.
#pragma once

#include "ground/packed_text.h"

namespace zel {

struct Context;

void RULES(Context& ctx);  // PRINT (the rule listing)

}  // namespace zel
