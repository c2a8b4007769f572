#include "sort/sort_driver.h"

#include "context.h"
#include "services/messages.h"

namespace zel {

// The sort engine is being built; until then sorting is refused.
void SORT(Context& ctx, Word, Word& status) {
  write_message(ctx, " -ERROR- SORTING IS NOT AVAILABLE YET");
  status = 1;
}

bool GTSORT(Context& ctx, std::span<const Word>& record) {
  record = {};
  ctx.storage.status = -1;
  return false;
}

}  // namespace zel
