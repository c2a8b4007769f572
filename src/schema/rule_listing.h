// PRINT: the listing of every integrity rule of the open database, for its
// owner only, each rule as PRULE prints it (access/integrity_rules.h), in
// the order of the rule directory.
#pragma once

namespace zel {

struct Context;

// RULES: the PRINT command.
void RULES(Context& ctx);

}  // namespace zel
