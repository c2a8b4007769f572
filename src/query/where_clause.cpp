/*
 * WHERE reports kWhereFault and MINMAX reports kNoMinMaxValue through storage_status; WHETOL,
 * TOLER and TOLED change nothing.
 */
#include "query/where_clause.h"

#include "context.h"

namespace zel {

// Placeholders until the compiler lands.
void WHERE(Context& ctx, Word&) {
  ctx.storage_status = kWhereFault;
}
void MINMAX(Context& ctx, std::span<Word>, Word) {
  ctx.storage_status = kNoMinMaxValue;
}
void WHETOL(Context&) {}
void TOLER(const Context&, Word, std::span<Word>, Word) {}
void TOLED(const Context&, Word, std::span<Word>, Word) {}

}  // namespace zel
