#include "storage/record_io.h"

#include "context.h"

namespace zel {

// Placeholders until the record I/O lands.
void RIOOPN(Context&, const Name8&, int, int, Word& ios) {
  ios = 1;
}
void RIOIN(Context&, int, Word, std::span<Word>, int, Word& ios) {
  ios = 1;
}
void RIOOUT(Context&, int, Word, std::span<const Word>, int, Word& ios) {
  ios = 1;
}
void RIOCLS(Context&, int) {}
void DROPF(Context&, const Name8&) {}

}  // namespace zel
