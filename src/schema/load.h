// LOAD: appends rows to relations from free-field data records, one record
// per row, the values of the attributes in column order (see access/value_parser.h
// for the forms of the values).
//
// Block grammar:
//   LOAD rel      start loading relation rel
//   value ...     one row
//   CHECK         switch rule checking on  (a one-item record)
//   NOCHECK       switch rule checking off (a one-item record)
//   LOAD rel2     go on with another relation
//   END
// Each row is tested against the integrity rules of its relation (gathered
// for each LOAD record) while rule checking is on; a row that breaks a rule
// is reported with the rule and dropped. A rule relation that cannot be read,
// or more than 10 rules for one relation, end the LOAD.
// A faulty data record is reported and dropped and loading goes on: a row is
// stored whole or not at all, and the rows before it stay stored. The row
// buffer is block 10 of the BlockBuffer (1021 words) while a relation loads.
//
// Keys: every stored row is entered into the index of each key attribute
// under the first word of its value (BTADD); a null value is stored in the
// row but not indexed. A root moved by a split is stored in the attribute
// at once. A row whose keys might not all be entered (the key file has
// almost no node record left that a pointer can name) is not stored:
// StorageStatus 2391, and the program ends at the next record read with
// what was committed before.
#pragma once

namespace zel {

struct Context;

// DBLOAD: the LOAD command; the LOAD record is the current record.
void DBLOAD(Context& ctx);

// LOADIT: loads the data records that follow a LOAD record into the relation
// held in CurrentRelation (the relation cursor on its entry), keeping the
// entry's row count and first and last RowId up to date. Returns with the
// record that ended the data (a LOAD or END record) as the current record.
void LOADIT(Context& ctx);

}  // namespace zel
