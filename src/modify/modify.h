// The modification commands: CHANGE, DELETE, RENAME and REMOVE, which
// change stored rows and the catalogue.
//
// MODIFY takes over from the dispatcher at the first modification record
// and serves consecutive modification records, reading each next record
// itself; it gives the first record of any other kind back to the
// dispatcher through the activity word ("USE": the current record is still
// to be run). Each command is carried out whole and then committed, so that
// a change reaches the database files all at once or not at all; a fault
// writes its message and ends only that command.
//
//   CHANGE OWNER TO name                      the owner only
//   CHANGE RPW TO pw FOR rel, CHANGE MPW ...  relation passwords
//   CHANGE attr ... TO value ... WHERE ...    values (change.h)
//   DELETE KEY FOR attr IN rel                the index is no longer used
//   DELETE RULE n                             the owner only
//   DELETE ROWS | TUPLES | DUPLICATES ...     rows (delete_rows.h)
//   RENAME ...                                names (rename.h)
//   REMOVE rel                                a relation and its rules
#pragma once

namespace zel {

struct Context;

// MODIFY: runs the current record and the modification records after it.
void MODIFY(Context& ctx);

}  // namespace zel
