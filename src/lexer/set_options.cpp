#include "lexer/set_options.h"

#include "context.h"

namespace zel {

// Placeholders until the SET options land.
void LXSET(Context&, Word, Word) {}
std::string_view current_prompt(const Context&) {
  return "R>";
}

}  // namespace zel
