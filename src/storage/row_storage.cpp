#include "storage/row_storage.h"

#include "context.h"

namespace zel {

// Placeholders until row storage lands.
void ADDDAT(Context&, int, Word& id, std::span<const Word>, Word) {
  id = 0;
}
void GETDAT(Context&, int, Word& id, Word& kq, Word& length) {
  id = 0;
  kq = 0;
  length = 0;
}
void PUTDAT(Context&, int, Word, std::span<const Word>, Word) {}
void DELDAT(Context&, int, Word) {}
void PTRS(Word&, Word&, Word& entry, Word, std::span<const Word>, Word& v6, Word&) {
  entry = 0;
  v6 = 0;
}

}  // namespace zel
