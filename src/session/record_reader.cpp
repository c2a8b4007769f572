#include "session/record_reader.h"

#include "context.h"
#include "lexer/record_scanner.h"

namespace zel {

// Placeholder until the record reader lands.
void LODREC(Context& ctx) {
  LXLREC(ctx);
}

}  // namespace zel
