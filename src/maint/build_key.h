// BUILD KEY: gives an attribute of an existing relation a key index and
// enters every stored row into it. The loading step is shared with RELOAD,
// which rebuilds every key index of a packed database.
#pragma once

#include "ground/packed_text.h"

namespace zel {

struct Context;

// BUILD: the BUILD KEY command on the current record.
void BUILD(Context& ctx);

// Enters every row of the current relation (set by LOCREL) into the tree at
// KeyCursor: the key word of a row is the word at COLUMN of the row, or for
// a variable-length attribute (LENGTH_WORDS 0) the first word of its value;
// null key words are not entered. Up to 100 rows are entered in row order,
// more through the sort driver in key order. TYPE is the attribute's
// DataType word. False when the sort file could not be opened (the message
// has been written).
bool load_key_index(Context& ctx, Word column, Word length_words, Word type);

}  // namespace zel
