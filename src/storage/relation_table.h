// The RelationTable: one 14-word entry per relation in 1024-word pages of
// the CatalogFile (73 entries a page, slots from 74; layout in
// catalog_records.h), reached through one cursor. Entries are appended and
// never moved; a removed relation only has its link negated.
//
// The usual sequence is LOCREL, RELGET, change CurrentRelation, RELPUT:
// LOCREL leaves the cursor just before the entry it found, RELGET returns
// that entry and sets the cursor on it, RELPUT writes to the entry at the
// cursor. One page is buffered; a changed page is written back when another
// is needed or at close. I/O faults set StorageStatus 2100 + s and the
// routine goes on with the buffer as it is; "not found" is a result, never
// a message.
#pragma once

#include "storage/catalog_records.h"

namespace zel {

struct StorageState;

// RELPAG: makes the page of SLOT current; SLOT becomes its index in the page.
void RELPAG(StorageState& storage, Word& slot);
// LOCREL: 0 = found (cursor just before it, CurrentRelation = entry), 1 = not.
// A blank name finds the first live entry.
int LOCREL(StorageState& storage, const Name8& rname);
// RELGET: next live entry matching the search name; STATUS 0, or 1 at the end.
void RELGET(StorageState& storage, Word& status);
// RELPUT: CurrentRelation into the entry at the cursor (nothing when 0).
void RELPUT(StorageState& storage);
// RELADD: appends CurrentRelation at the next free slot.
void RELADD(StorageState& storage);
// RELDEL: marks the entry at the cursor deleted.
void RELDEL(StorageState& storage);
// CHKREL: RELGET, then VISIBLE = whether USERPW may see that relation.
void CHKREL(StorageState& storage, Word& visible, Word unused, Word& status, const Name8& userpw);

}  // namespace zel
