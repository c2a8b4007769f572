// The RelationTable: one 14-word entry per relation in 1024-word pages of
// the CatalogFile (73 entries a page, slots from 74), reached through one
// cursor. Routines report I/O faults in StorageStatus (2100 + s).
#pragma once

#include "storage/catalog_records.h"

namespace zel {

struct Context;

// RELPAG: makes the page of SLOT current; SLOT becomes its index in the page.
void RELPAG(Context& ctx, Word& slot);
// LOCREL: 0 = found (cursor just before it, CurrentRelation = entry), 1 = not.
// A blank name finds the first live entry.
int LOCREL(Context& ctx, const Name8& rname);
// RELGET: next live entry matching the search name; STATUS 0, or 1 at the end.
void RELGET(Context& ctx, Word& status);
// RELPUT: CurrentRelation into the entry at the cursor (nothing when 0).
void RELPUT(Context& ctx);
// RELADD: appends CurrentRelation at the next free slot.
void RELADD(Context& ctx);
// RELDEL: marks the entry at the cursor deleted.
void RELDEL(Context& ctx);
// CHKREL: RELGET, then VISIBLE = whether USERPW may see that relation.
void CHKREL(Context& ctx, Word& visible, Word unused, Word& status, const Name8& userpw);

}  // namespace zel
