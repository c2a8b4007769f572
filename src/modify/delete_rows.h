// DELETE ROWS and DELETE DUPLICATES: remove rows of one relation.
//
//   DELETE ROWS FROM rel WHERE clause        (also TUPLES, and IN rel)
//   DELETE DUPLICATES [attr ...] FROM rel    (also IN rel)
//
// DELETE ROWS deletes the rows the WHERE clause selects. DELETE DUPLICATES
// deletes every row that duplicates a later row of the relation's chain,
// whole rows compared or only the attributes named, so that of a group of
// equal rows the last one stays. Rows compare by their stored words: texts
// by their packed words, numbers by their bit patterns, nulls equal to
// each other; a variable-length attribute by its words and its HI.
//
// Both take every deleted row out of the index of every key attribute, keep
// the relation's first RowId and row count, and end with the count line
//   "  " count (6 columns) " ROWS DELETED IN RELATION " relation (8)
// (also after an interrupted search, counting the rows deleted before it).
// The caller has opened the relation (read_relation_schema, so the search
// starts at its first row) and checked the modify permission.
#pragma once

#include "access/relation_schema.h"

namespace zel {

struct Context;

// DELETE: the rows of SCHEMA's relation selected by the WHERE clause of the
// current record, which must follow RELATION_ITEM (the relation's name).
// Without one: "-ERROR- A WHERE CLAUSE IS REQUIRED ON A DELETE COMMAND" and
// the count line with 0.
void DELETE(Context& ctx, const RelationSchema& schema, int relation_item);

// DELDUP: DELETE DUPLICATES; the relation's name is the last item. An
// attribute that is not in the relation is reported (WARN 3) and nothing
// is deleted, without a count line.
void DELDUP(Context& ctx, const RelationSchema& schema);

}  // namespace zel
