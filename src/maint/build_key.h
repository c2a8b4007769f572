// BUILD KEY: gives an attribute of an existing relation a key index and
// enters every stored row into it. The loading step is shared with RELOAD,
// which rebuilds every key index of a packed database.
#pragma once

#include "ground/packed_text.h"

namespace zel {

struct Context;

// BUILD: the BUILD KEY FOR attribute IN relation command on the current
// record (exactly six items; KEY, FOR and IN may be abbreviated to 3, 3 and
// 2 characters). Refusals, each written on the message unit and ending the
// command before anything is stored: the syntax message (WARN 4), a
// refused lock (WARN with its code), an unknown relation (WARN 1), no
// modify right (WARN 9), an attribute not in the relation (WARN 3), and
// " -ERROR- ATTRIBUTE name     IS ALREADY A KEY " for a keyed attribute.
// Otherwise BTINIT makes the tree, the attribute names it at once, every row
// is entered (load_key_index), the root that loading left is stored and the
// database committed. When the rows could not be entered (the sort did not
// run) the attribute is left without a key, so that no search goes through
// a tree that holds only some of the rows. A storage fault above 1000 stays
// in StorageStatus, nothing committed.
void BUILD(Context& ctx);

// Enters every row of the current relation (set by LOCREL) into the tree at
// KeyCursor: the key word of a row is the word at COLUMN of the row, or for
// a variable-length attribute (LENGTH_WORDS 0) the first word of its value;
// null key words are not entered. Up to 100 rows are entered in row order,
// more in key order through the sort driver (SORT mode 3, one ascending key
// of sort type 1 for INT, IVEC and IMAT, 4 for TEXT, 2 for the others).
// TYPE is the attribute's DataType word. KeyCursor is left on the tree's
// root, which splits may have moved: the caller stores it. False when the
// sort did not run (the sort driver has written why: " ERROR -- COULD NOT
// OPEN SORTFIL.DAT" when its file cannot be made). A storage fault above
// 1000 stops the entering and stays in StorageStatus.
bool load_key_index(Context& ctx, Word column, Word length_words, Word type);

}  // namespace zel
