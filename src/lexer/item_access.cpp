#include "lexer/item_access.h"

#include "context.h"

namespace zel {

// Placeholders until item access lands.
Word LXITEM(const Context& ctx) {
  return ctx.items.item_count;
}
Word LXID(const Context&, int) {
  return kBlankWord;
}
Word LXIREC(const Context&, int) {
  return 0;
}
float RXREC(const Context&, int) {
  return 0.0f;
}
Word LXLENC(const Context&, int) {
  return 0;
}
Word LXLENW(const Context&, int) {
  return 0;
}
Word LXWREC(const Context&, int, int) {
  return kBlankWord;
}
Word LXCREC(const Context&, int, int) {
  return kBlankWord;
}
void LXSREC(const Context&, int, int, int, std::span<Word>, int) {}
bool EQKEYW(const Context&, int, const Name8&, int) {
  return false;
}
int LFIND(const Context&, int, int, const Name8&, int) {
  return 0;
}
Name8 item_name8(const Context&, int) {
  return Name8{};
}
bool item_is_text(const Context&, int) {
  return false;
}
bool item_is_int(const Context&, int) {
  return false;
}
bool item_is_real(const Context&, int) {
  return false;
}

}  // namespace zel
