#include "storage/relation_table.h"

#include "context.h"

namespace zel {

// Placeholders until the relation table lands.
void RELPAG(Context&, Word&) {}
int LOCREL(Context&, const Name8&) {
  return 1;
}
void RELGET(Context&, Word& status) {
  status = 1;
}
void RELPUT(Context&) {}
void RELADD(Context&) {}
void RELDEL(Context&) {}
void CHKREL(Context&, Word& visible, Word, Word& status, const Name8&) {
  visible = 0;
  status = 1;
}

}  // namespace zel
