#include "storage/block_buffer.h"

#include "context.h"

namespace zel {

// Placeholders until the block buffer lands.
void BLKDEF(Context& ctx, int, Word, Word) {
  ctx.storage_status = 1001;
}
void BLKCHG(Context& ctx, int, Word, Word) {
  ctx.storage_status = 1001;
}
void BLKCLR(Context&, int) {}
Word BLKLOC(Context& ctx, int) {
  ctx.storage_status = 1002;
  return 0;
}
void BLKCLN(Context&) {}
void BLKMOV(Word* to, const Word* from, Word n) {
  if (n >= 0) {
    for (Word i = 0; i < n; ++i) to[i] = from[i];
  } else {
    for (Word i = -n - 1; i >= 0; --i) to[i] = from[i];
  }
}
void ZEROIT(Word* a, Word n) {
  for (Word i = 0; i < n; ++i) a[i] = 0;
}

}  // namespace zel
