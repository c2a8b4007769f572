// The check every open makes of a database's file set before it is used: the
// words the reading routines trust are compared with what the files hold,
// so that a damaged set is refused at the door instead of showing some of
// its rows, or none, as if that were all it held.
//
// What is checked: each file is as long as its header says (the catalogue's
// record count, the data file's fill record and fill word, the key file's
// next node); the catalogue's pages and their links lead forward inside the
// file; each relation's entry is one the system could have written, and its
// chain of rows, followed from its first RowId, holds exactly its row count
// of live rows and ends at its last RowId; each attribute lies inside its
// relation's rows and its key names a node of the key file; each key tree
// is sound (key_index.h, survey_key_tree) and holds exactly the key words
// and RowIds of its relation's live rows, no more and no fewer.
//
// The check reads the data and key files from front to back in runs of
// records through record I/O, past the data slots and the node cache, and
// writes nothing. What it cannot see: a changed word inside a stored value
// that no key holds.
#pragma once

#include <string>

#include "storage/storage_result.h"

namespace zel {

struct StorageState;

// What the check found wrong: the file (1, 2 or 3) and the words that say
// what was found, for the message " -ERROR- THE name DATABASE FILES ARE
// DAMAGED: file what".
struct FileDamage {
  int file = 0;  // 0 = none found
  std::string what;
};

// Checks the file set of the database that ZLOPEN has just opened (open
// flag 1). The result is the failure of a read that could not be made
// (2100 + s, 2200 + s, 2300 + s); DAMAGE says what was found wrong, if
// anything.
[[nodiscard]] StorageResult check_database_files(StorageState& storage, FileDamage& damage);

}  // namespace zel
