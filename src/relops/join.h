// JOIN: a new relation from two existing ones. Every row of the first
// relation is paired with every row of the second whose join attribute
// stands in the requested comparison (EQ, NE, GT, GE, LT, LE) to the first
// row's join value; each pair becomes one row of the result, whose
// attributes are those of the first relation followed by those of the
// second (names they share appear twice, with a warning).
//
//   JOIN rel1 USING att1 WITH rel2 USING att2 FORMING rel3 [WHERE op]
//
// The condition tested on the second relation is att2 op value. With EQ and
// a key on att2, the key leads to the candidate rows (BTLKI, BTLKR or BTLKT
// on the value's first word, then MOTSCN), each tested against the whole
// condition; otherwise the row search tests every row. A first row whose
// join value is null pairs with no row.
#pragma once

#include "ground/packed_text.h"

namespace zel {

struct Context;
struct RelationSchema;
struct SchemaAttribute;
class ResultLayout;
class ResultRelation;

// JOIREL: the JOIN command on the current record. Every check comes before
// the result relation is created; a failed one writes its message and
// creates nothing.
void JOIREL(Context& ctx);

// JOIN: the row loop. Walks FIRST in stored order and searches SECOND for
// the partners of each row (the join condition comes from FIRST_ATTRIBUTE's
// value, OP and SECOND_ATTRIBUTE), appending one row of LAYOUT to RESULT
// per pair. A first row whose variable-length join value is longer than 300
// words, or a pair whose result row would be longer than 1021 words, is
// skipped with a warning (the first 100 of them). Ends early on an
// interrupt or a storage fault; the caller finishes RESULT.
void JOIN(Context& ctx, const RelationSchema& first, const RelationSchema& second,
          const ResultLayout& layout, const SchemaAttribute& first_attribute,
          const SchemaAttribute& second_attribute, Word op, ResultRelation& result);

}  // namespace zel
