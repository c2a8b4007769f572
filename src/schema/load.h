// LOAD: fills relations from free-field data records.
#pragma once

namespace zel {

struct Context;

void DBLOAD(Context& ctx);

}  // namespace zel
