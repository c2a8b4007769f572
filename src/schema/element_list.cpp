#include "schema/element_list.h"

#include <algorithm>

#include "context.h"
#include "storage/attribute_table.h"
#include "storage/block_buffer.h"

namespace zel {

namespace {

// A LO of 100000 or more would carry into HI and change the meaning of the
// word (a plain count of 100000 would read as a variable length).
constexpr long long kLargestLo = kPackedPairRadix - 1;

bool packed(long long hi, long long lo, Word& length) {
  if (hi < 0 || lo < 0 || lo > kLargestLo) return false;
  const long long word = hi * kPackedPairRadix + lo;
  if (word > 0x7FFFFFFFLL) return false;
  length = static_cast<Word>(word);
  return true;
}

}  // namespace

bool attribute_length_word(Word type, long long n, long long r, long long c, Word& length) {
  if (type == kTypeInteger || type == kTypeRealValue) return packed(0, n, length);
  if (type == kTypeDouble) return packed(0, 2 * n, length);
  if (type == kTypeTextValue) return packed(n, n == 0 ? 0 : (n - 1) / 4 + 1, length);
  if (type == kTypeIntVector || type == kTypeRealVector) return packed(r, r, length);
  if (type == kTypeDoubleVector) return packed(r, 2 * r, length);
  if (type == kTypeIntMatrix || type == kTypeRealMatrix) return packed(r, r * c, length);
  if (type == kTypeDoubleMatrix) return packed(r, r * 2 * c, length);
  return false;
}

Word words_in_row(Word length) {
  Word hi = 0;
  Word lo = 0;
  ITOH(hi, lo, length);
  return lo == 0 ? 1 : lo;
}

bool ElementList::add(Context& ctx, const ElementDefinition& definition) {
  const Word new_count = count() + 1;
  ctx.storage.status = 0;
  BLKCHG(ctx.storage, kElementListBlock, kWordsPerElement, new_count);
  if (ctx.storage.status != 0) return false;
  const Word start = BLKLOC(ctx.storage, kElementListBlock);
  const std::size_t size = static_cast<std::size_t>(kWordsPerElement) * new_count;
  if (start == 0 || start - 1 + size > ctx.storage.block_buffer.words.size()) return false;
  words_.insert(words_.end(), {definition.name.w[0], definition.name.w[1], definition.type,
                               definition.length, definition.key});
  std::copy(words_.begin(), words_.end(), ctx.storage.block_buffer.words.begin() + (start - 1));
  return true;
}

ElementDefinition element_at(std::span<const Word> elements, Word number) {
  ElementDefinition definition;
  const std::size_t first = static_cast<std::size_t>(kWordsPerElement) * (number - 1);
  if (number < 1 || first + kWordsPerElement > elements.size()) return definition;
  definition.name.w[0] = elements[first];
  definition.name.w[1] = elements[first + 1];
  definition.type = elements[first + 2];
  definition.length = elements[first + 3];
  definition.key = elements[first + 4];
  return definition;
}

}  // namespace zel
