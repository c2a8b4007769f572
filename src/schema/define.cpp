#include "schema/define.h"

#include "context.h"

namespace zel {

// Placeholder until the command lands.
void CSC(Context&) {}

}  // namespace zel
