/*
 * Keeps the ElementList twice, in a vector and in block 10 of the BlockBuffer. add grows block 10
 * by one entry, checks it fits the buffer, then appends to the vector and rewrites the whole list
 * into the block; element_at reads one entry back from any span.
 */
#include "schema/element_list.h"

#include <algorithm>

#include "context.h"
#include "storage/attribute_table.h"
#include "storage/block_buffer.h"

namespace zel {

bool ElementList::add(Context& ctx, const ElementDefinition& definition) {
  const Word new_count = count() + 1;
  ctx.storage.status = 0;
  BLKCHG(ctx.storage, kElementListBlock, kWordsPerElement, new_count);
  // Returning here, before words_ grows, leaves the list unchanged when BLKCHG fails.
  if (ctx.storage.status != 0) return false;
  const Word start = BLKLOC(ctx.storage, kElementListBlock);
  const std::size_t size = static_cast<std::size_t>(kWordsPerElement) * new_count;
  if (start == 0 || start - 1 + size > ctx.storage.block_buffer.words.size()) return false;
  words_.insert(words_.end(), {definition.name.w[0], definition.name.w[1], definition.type,
                               definition.length, definition.key});
  // The whole list is copied, not just the new entry, so a block emptied by a reopen is filled
  // again.
  std::copy(words_.begin(), words_.end(), ctx.storage.block_buffer.words.begin() + (start - 1));
  return true;
}

ElementDefinition element_at(std::span<const Word> elements, Word number) {
  ElementDefinition definition;
  const std::size_t first = static_cast<std::size_t>(kWordsPerElement) * (number - 1);
  // Entry 2 reads words 5 to 9; number 0 or past the end yields the default definition.
  if (number < 1 || first + kWordsPerElement > elements.size()) return definition;
  definition.name.w[0] = elements[first];
  definition.name.w[1] = elements[first + 1];
  definition.type = elements[first + 2];
  definition.length = elements[first + 3];
  definition.key = elements[first + 4];
  return definition;
}

}  // namespace zel
