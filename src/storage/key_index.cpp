#include "storage/key_index.h"

#include "context.h"

namespace zel {

// Placeholders until the key index lands.
void BTINIT(Context&, Word& root) {
  root = 0;
}
void BTGET(Context&, Word, Word& kq) {
  kq = 0;
}
void BTPUT(Context& ctx, Word) {
  ctx.storage_status = 1004;
}

}  // namespace zel
