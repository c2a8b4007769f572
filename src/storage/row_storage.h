// Row storage in the DataFile. A RowId is the PackedPair (word, record) of
// the row's first word; the first row of a new database is 2000001. A stored
// row is: link (next RowId of its relation; negative when deleted), L, then
// L data words. Rows are read and written through the three record slots
// (blocks 1..3 of the BlockBuffer).
#pragma once

#include <span>

#include "lexer/packed_text.h"

namespace zel {

struct Context;

// ADDDAT: appends a row of L words behind ID (the relation's last RowId or
// 0); ID becomes the new RowId.
void ADDDAT(Context& ctx, int slot, Word& id, std::span<const Word> data, Word length);
// GETDAT: reads the first live row at or after ID; ID = its link, KQ = the
// BlockBuffer index of its first data word, L = its length.
void GETDAT(Context& ctx, int slot, Word& id, Word& kq, Word& length);
// PUTDAT: overwrites the data of row ID in place (1002 if L differs).
void PUTDAT(Context& ctx, int slot, Word id, std::span<const Word> data, Word length);
// DELDAT: marks row ID deleted.
void DELDAT(Context& ctx, int slot, Word id);
// PTRS: walks a table of 7-word entries (1-based entry numbers).
void PTRS(Word& v3, Word& v4, Word& entry, Word n, std::span<const Word> table, Word& v6, Word& v7);

}  // namespace zel
