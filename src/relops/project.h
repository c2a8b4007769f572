// PROJECT: a new relation holding chosen attributes of an existing one, for
// all its rows or for those a WHERE clause selects. Rows are copied one for
// one: rows that become equal are all kept (DELETE DUPLICATES removes them).
// Variable-length values are kept whole; the new relation has no keys.
//
//   PROJECT rel2 FROM rel1 USING att1 att2 ... [WHERE clause]
//   PROJECT rel2 FROM rel1 USING ALL [WHERE clause]
#pragma once

#include <span>

#include "ground/packed_text.h"
#include "relops/result_relation.h"

namespace zel {

struct Context;

// PJECT: the PROJECT command on the current record. Every check, and the
// compilation of the WHERE clause, comes before the new relation is
// created; a failed one writes its message and creates nothing.
void PJECT(Context& ctx);

// PRJTUP: builds NEWROW from ROW as MAP lays it out: fixed-length values
// word by word into consecutive columns, each variable-length value (with
// its two header words) behind the fixed part, its column pointing at it.
// N = the new row's length. False when the row would not fit (a damaged
// source row only: a projection is never longer than its source).
bool PRJTUP(Word& n, std::span<const Word> row, const ResultLayout& map, ResultRow& new_row);

}  // namespace zel
