#include "storage/attribute_table.h"

#include "context.h"

namespace zel {

// Placeholders until the attribute table lands.
void ATTPAG(Context&, Word&) {}
int LOCATT(Context&, const Name8&, const Name8&) {
  return 1;
}
void ATTGET(Context&, Word& status) {
  status = 1;
}
void ATTPUT(Context&, Word& status) {
  status = 1;
}
void ATTADD(Context&) {}
void ATTNEW(Context&, const Name8&, Word) {}
void ATTDEL(Context&, Word& status) {
  status = 1;
}
int LOCPRM(Context&, const Name8&, Word) {
  return 1;
}

}  // namespace zel
