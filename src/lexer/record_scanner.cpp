#include "lexer/record_scanner.h"

#include "context.h"

namespace zel {

// Placeholders until the record scanner lands.
void LXCONS(Context&) {}
void LXLREC(Context& ctx, std::span<const Word>, int, int, Word& ierr) {
  ierr = 0;
  ctx.items.item_count = 1;
  ctx.items.types[0] = kTypeEof;
}
void LXLREC(Context& ctx) {
  Word ierr = 0;
  LXLREC(ctx, {}, 0, 0, ierr);
}
bool generation_pending(const Context&) {
  return false;
}

}  // namespace zel
