#include "session/dispatcher.h"

#include "context.h"

namespace zel {

// Placeholders until the dispatcher lands.
void ZEL(Context& ctx) {
  ctx.db.activity = make_name8("EXIT");
}
void SETIN(Context&, const Name8&) {}
void SETOUT(Context&, const Name8&) {}

}  // namespace zel
