// The ElementList: the attribute definitions read by the ATTRIBUTES sections
// of one DEFINE block, kept in block 10 of the BlockBuffer, 5 words an entry:
//
//   word 1-2  attribute name (Name8)
//   word 3    DataType word ("INT ", "REAL", "DOUB", "TEXT", "IVEC" ... "DMAT")
//   word 4    packed length word (below)
//   word 5    key flag: 1 when the definition ends with KEY, else 0

#pragma once

#include <span>
#include <vector>

#include "ground/data_type.h"

namespace zel {

struct Context;

inline constexpr int kElementListBlock = 10;
inline constexpr int kWordsPerElement = 5;
struct ElementDefinition {
  Name8 name{};
  Word type = kBlankWord;
  Word length = 0;
  Word key = 0;
};

// Reads entry NUMBER (1-based) of an ElementList held in ELEMENTS.
ElementDefinition element_at(std::span<const Word> elements, Word number);

// The ElementList of one DEFINE. Block 10 holds it as the storage engine
// sees it; a copy is kept beside it, because HELP asked for in the middle of
// a block reopens the database, which empties the BlockBuffer: the next
// entry added lays the whole list out in block 10 again.
class ElementList {
 public:
  // Appends DEFINITION (block 10 grows with BLKCHG). False, with the list
  // unchanged, when the BlockBuffer has no room (StorageStatus 1001 is then
  // left for the record reader to report).
  [[nodiscard]] bool add(Context& ctx, const ElementDefinition& definition);
  Word count() const { return static_cast<Word>(words_.size() / kWordsPerElement); }
  std::span<const Word> words() const { return words_; }

 private:
  std::vector<Word> words_;
};

}  // namespace zel
