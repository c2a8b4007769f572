// CHANGE of values: gives an attribute a new value, or one element of a
// vector or matrix value a new element, in the rows a WHERE clause selects.
//
//   CHANGE attr TO value [IN rel | FROM rel] WHERE clause
//   CHANGE attr ( i ) TO value [IN rel] WHERE clause        vector element
//   CHANGE attr ( i j ) TO value [IN rel] WHERE clause      matrix element
//
// Without a relation the change is made in every relation that has the
// attribute and that the user may modify (the others are passed over
// silently), one count line per relation:
//   "  " count (6 columns) " ROWS CHANGED IN RELATION " relation (8)
// A fixed-length value is replaced in place; so is a variable-length value
// that is not longer than the stored one. A longer one makes the row grow:
// the row is written anew at the end of the relation (before the old one is
// deleted, so that a failure in between never loses it) and is changed only
// once. The key index of the changed attribute follows a changed key word,
// and every key of a moved row follows it to its new RowId. Rows whose
// stored dimensions cannot hold an element are counted and reported; rows
// that an integrity rule refuses keep their stored values. Each relation's
// entry is brought up to date once its search ends, however it ended.
#pragma once

namespace zel {

struct Context;

// The CHANGE record of values is current; TO is the item of its first TO.
void change_values(Context& ctx, int to);

}  // namespace zel
