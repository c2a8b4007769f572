// RELOAD: packs the open database. Rows never move and deleted rows keep
// their place, and key nodes are never freed; RELOAD gives that space back.
// The live rows of every relation are copied, relation after relation in
// catalogue order and each in chain order, into a new data file built
// beside the old one; each relation's chain, first and last RowId and row
// count are made anew; every key index is rebuilt from the packed rows into
// a new key file. The new files take the place of the old ones at the
// commit, together with the catalogue's new entries: a failure or a crash
// at any point before it leaves the old database as it was, after it the
// packed one (storage/journal.h).
//
// Every RowId held before RELOAD (cursors, searches) is void after it.
// RELOAD writes nothing when it succeeds; after a failure it tells the
// fault and that the database is as it was. When the sort file cannot be
// opened while the keys are rebuilt, the keys not rebuilt yet are removed
// (BUILD KEY makes them again) and RELOAD says so.
#pragma once

#include "ground/packed_text.h"

namespace zel {

struct Context;

// The unit the packed data file is written through while the old one is
// read on its own unit.
inline constexpr int kPackedDataUnit = 34;

// RELOAD: the command (a database is open).
void RELOAD(Context& ctx);

}  // namespace zel
