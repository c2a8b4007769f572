#include "session/messages.h"

#include "context.h"
#include "io/units.h"

namespace zel {

// Placeholder until the message table lands.
void WARN(Context&, Word, const Name8&, const Name8&) {}

void write_message(Context& ctx, std::string_view line) {
  write_unit_line(ctx.platform, ctx.units.message_unit, line);
}

}  // namespace zel
