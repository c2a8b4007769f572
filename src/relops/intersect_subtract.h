// INTERSECT and SUBTRACT: new relations from the rows of two relations
// compared on their common attributes (the attribute names both have).
// INTERSECT keeps every combination of rows that agree on all common
// attributes; SUBTRACT keeps the rows of one relation that agree with no
// row of the other. Values agree when their stored words are equal, word by
// word (a null agrees with a null).
//
//   INTERSECT rel1 WITH rel2 FORMING rel3 [USING att ...]
//   SUBTRACT rel2 FROM rel1 FORMING rel3 [USING att ...]   (rel1's rows kept)
//
// The result attributes: INTERSECT all of rel1's, then those of rel2's that
// rel1 does not have, or the USING list (each from rel1 when it has it, else
// from rel2); SUBTRACT all of rel1's, or the USING list (all rel1's).
//
// The other relation is searched for each walked row with ConditionCount -1:
// the search tests nothing, a key of the first common attribute narrows it
// to the rows holding the walked row's first key word, and the row routine
// compares the common attributes itself.
#pragma once

#include <span>

#include "ground/packed_text.h"

namespace zel {

struct Context;
struct RelationSchema;
class ResultLayout;
class ResultRelation;

// ISREL, SUBREL: the commands on the current record. Every check comes
// before the result relation is created; a failed one writes its message
// and creates nothing.
void ISREL(Context& ctx);
void SUBREL(Context& ctx);

// The row loops. PAIRS is the table of common attributes PTRS walks:
// 7-word entries, word 3 the column in WALKED, word 4 the column in OTHER,
// word 6 the length word (-1 when the two relations give the attribute
// different types or lengths, so that its values never agree), word 7 the
// type. ISECT appends a row of LAYOUT for every partner of every row of
// WALKED; SUBTRC appends each row of WALKED that has no partner. Both end
// early on an interrupt or a storage fault; the caller finishes RESULT.
void ISECT(Context& ctx, const RelationSchema& walked, const RelationSchema& other,
           const ResultLayout& layout, std::span<const Word> pairs, ResultRelation& result);
void SUBTRC(Context& ctx, const RelationSchema& walked, const RelationSchema& other,
            const ResultLayout& layout, std::span<const Word> pairs, ResultRelation& result);

}  // namespace zel
