#include "services/unbuilt_commands.h"

#include "context.h"

namespace zel {

void RULES(Context&) {}

}  // namespace zel
