// QUERY: the SELECT, TALLY and COMPUTE commands and query mode.
#pragma once

namespace zel {

struct Context;

void QUERY(Context& ctx);

}  // namespace zel
