#include "maint/build_key.h"

#include "context.h"

namespace zel {

// BUILD KEY is being built; until then the command does nothing and no key
// index is loaded.
void BUILD(Context&) {}

bool load_key_index(Context&, Word, Word, Word) {
  return true;
}

}  // namespace zel
