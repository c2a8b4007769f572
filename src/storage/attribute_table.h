// The AttributeTable: one 9-word entry per attribute in 1024-word pages of
// the CatalogFile (113 entries a page, slots from 227; layout in
// catalog_records.h), and the access check LOCPRM. DataType words and the
// packed length word are defined in ground/data_type.h.
//
// The attributes of one relation lie in consecutive slots of one page, in
// the order of their definition (ATTNEW, then one ATTADD each). Searches:
// LOCATT(blank, R) then ATTGET lists R's attributes; LOCATT(A, blank) then
// ATTGET returns every live attribute named A in slot order. ATTPUT and
// ATTDEL work on the entry the last ATTGET returned. I/O faults of the
// paging set StorageStatus 2100 + s (the last one when a routine meets
// several) and the routine goes on; otherwise StorageStatus is untouched,
// except by LOCPRM, which always sets it.
//
// Length (PackedPair HI * 100000 + LO): LO = words of the value (0 =
// variable), HI = characters of a TEXT, elements of a vector, rows of a
// matrix. INT/REAL 1, DOUB 2, TEXT*10 1000003, DMAT 3 by 4 300024.
#pragma once

#include "ground/data_type.h"
#include "storage/catalog_records.h"

namespace zel {

struct StorageState;

// ATTPAG: as RELPAG for the attribute pages (113 entries a page).
void ATTPAG(StorageState& storage, Word& slot);
// LOCATT: 0 = found (the next ATTGET returns it), 1 = not found.
int LOCATT(StorageState& storage, const Name8& aname, const Name8& rname);
// ATTGET: next matching entry into CurrentAttribute; STATUS 0, or 1 at the end.
void ATTGET(StorageState& storage, Word& status);
// ATTPUT: CurrentAttribute into the entry last returned; STATUS 1 if none.
// Sets no StorageStatus.
void ATTPUT(StorageState& storage, Word& status);
// ATTADD: appends CurrentAttribute at the next free slot.
void ATTADD(StorageState& storage);
// ATTNEW: prepares the table for N attributes of one relation (one page).
void ATTNEW(StorageState& storage, const Name8& relation, Word n);
// ATTDEL: marks the entry last returned deleted; STATUS 1 if none. Sets no
// StorageStatus.
void ATTDEL(StorageState& storage, Word& status);
// LOCPRM: MODE 1 read, 2 modify on CurrentRelation; 0 permitted, 1 refused.
// Always sets StorageStatus: 0 when permitted, 90 when refused.
int LOCPRM(StorageState& storage, const Name8& rname, Word mode);

}  // namespace zel
