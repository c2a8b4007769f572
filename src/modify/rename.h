// RENAME: new names for an attribute or a relation, carried into the rules.
//
//   RENAME [ATTRIBUTE] old TO new [IN rel]
//   RENAME RELATION old TO new
//
// Without IN an attribute is renamed in every relation that has it and that
// the user may modify (the others are passed over); with IN in that relation
// only. A new name that is an attribute already must have the type and
// length of the old one and must not be in a relation being renamed. The
// conditions of the rules that test the renamed attribute (or name the
// renamed relation) are rewritten to the new name. Each fault writes one
// message and changes nothing.
#pragma once

namespace zel {

struct Context;

// RNAMEA(FORM): FORM 1 for RENAME old TO new [IN rel], 2 for RENAME
// ATTRIBUTE old TO new [IN rel].
void RNAMEA(Context& ctx, int form);

// RNAMER: RENAME RELATION old TO new.
void RNAMER(Context& ctx);

}  // namespace zel
