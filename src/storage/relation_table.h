// The RelationTable: one 14-word entry per relation in 1024-word pages of
// the CatalogFile (73 entries a page, slots from 74; layout in
// catalog_records.h), reached through one cursor. Entries are appended and
// never moved; a removed relation only has its link negated.
//
// The usual sequence is LOCREL, RELGET, change CurrentRelation, RELPUT:
// LOCREL leaves the cursor just before the entry it found, RELGET returns
// that entry and sets the cursor on it, RELPUT writes to the entry at the
// cursor. One page is buffered; a changed page is written back when another
// is needed or at close. I/O faults set StorageStatus 2100 + s (the last
// one when a routine meets several) and the routine goes on with the buffer
// as it is; a routine that reads or writes no page, or meets no fault,
// leaves StorageStatus untouched. "Not found" is a result, never a message.
#pragma once

#include "storage/catalog_records.h"

namespace zel {

struct StorageState;

// RELPAG: makes the page of SLOT current; SLOT becomes its index in the page.
// A changed page is written back first; a page beyond the file is created
// and the record count of CatalogFileState raised to it; a page of the file
// that cannot be read leaves no page held (the buffer reads as empty).
void RELPAG(StorageState& storage, Word& slot);
// LOCREL: 0 = found (cursor just before it, CurrentRelation = entry), 1 = not.
// A blank name finds the first live entry.
int LOCREL(StorageState& storage, const Name8& rname);
// RELGET: next live entry matching the search name; STATUS 0, or 1 at the end.
void RELGET(StorageState& storage, Word& status);
// RELPUT: CurrentRelation into the entry at the cursor (nothing when 0);
// marks the page and the database changed. Sets no status.
void RELPUT(StorageState& storage);
// RELADD: appends CurrentRelation at the next free slot (paging as RELPAG;
// a full page gets its link and the next page is created at once); cursor 0.
void RELADD(StorageState& storage);
// RELDEL: marks the entry at the cursor deleted. Sets no status.
void RELDEL(StorageState& storage);
// The two relations that hold the integrity rules: the directory of rules
// and their conditions. They are ordinary relations of the catalogue, kept
// out of every listing.
inline constexpr Name8 kRuleDirectoryRelation = constant_name8("ZLRULRRC");
inline constexpr Name8 kRuleConditionRelation = constant_name8("ZLRULRDT");
inline bool is_rule_relation(const Name8& name) {
  return name == kRuleDirectoryRelation || name == kRuleConditionRelation;
}

// CHKREL: RELGET, then VISIBLE = whether USERPW may see that relation: the
// owner's password, or a user who may both change it (no modify password,
// or its modify password) and read it (no read password, its read password,
// or its modify password). The rule relations are never visible.
void CHKREL(StorageState& storage, Word& visible, Word unused, Word& status, const Name8& userpw);

}  // namespace zel
