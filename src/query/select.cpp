#include "query/select.h"

#include "context.h"

namespace zel {

// Placeholder until the command lands.
void QUERY(Context&) {}

}  // namespace zel
