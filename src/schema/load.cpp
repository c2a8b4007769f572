#include "schema/load.h"

#include "context.h"

namespace zel {

// Placeholder until the command lands.
void DBLOAD(Context&) {}

}  // namespace zel
