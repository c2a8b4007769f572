/*
 * Answers the row search's entry points with fixed results. Both ZLLOOK overloads report no row,
 * the comparison routines leave their result arguments as they were, and the numeric helpers
 * return 0 or store nothing.
 */
#include "query/row_search.h"

#include "context.h"

namespace zel {

// Placeholders until the search lands.
Tolerance current_tolerance(const Context& ctx) {
  // The percent flag is set by any nonzero percent_tolerance, not only by 1.
  return Tolerance{ctx.db.tolerance, ctx.db.percent_tolerance != 0};
}
void ZLLOOK(Context& ctx, std::span<Word>, Word, Word, Word& length) {
  // The length is set to 0 along with the status, so a caller that reads it anyway finds no words.
  length = 0;
  ctx.storage_status = kNoMoreRows;
}
void ZLLOOK(Context& ctx, Word&, Word, Word& length) {
  length = 0;
  ctx.storage_status = kNoMoreRows;
}
void KOMPXX(const Context&, std::span<const Word>, std::span<const Word>, Word, Word, Word&, Word) {
}
void KOMPXX(const Tolerance&, std::span<const Word>, std::span<const Word>, Word, Word, Word&,
            Word) {}
void KMPARI(std::span<const Word>, std::span<const Word>, Word, Word, Word&) {}
void KMPARR(const Tolerance&, std::span<const Word>, std::span<const Word>, Word, Word, Word&) {}
void KMPARD(const Tolerance&, std::span<const Word>, std::span<const Word>, Word, Word, Word&) {}
void KMPART(std::span<const Word>, std::span<const Word>, Word, Word, Word&) {}
Word LSTRNG(std::span<const Word>, Word, Word, std::span<const Word>, Word, Word) {
  return 0;
}
double double_element_value(Word) {
  return 0.0;
}
void store_double_element(std::span<Word>, double) {}

}  // namespace zel
