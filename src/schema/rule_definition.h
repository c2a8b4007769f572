// The RULES section of a DEFINE block: one integrity rule per record, stored
// as rows of the two rule relations (access/integrity_rules.h gives their
// layout), which are created at the first rule of a database.
//
// Rule grammar (items of one record):
//   rule       condition { (AND | OR) condition }      AND and OR in full
//   condition  attr [IN rel] op value                  op EXI EQ NE GT GE LT
//                                                      LE FAI EQS (CON...)
//            | attr IN rel opA attr2 IN rel2          opA EQA NEA GTA GEA LTA LEA
// value is one item: a text (for a TEXT attribute; more than 40 characters
// are cut to 40 with a warning), an integer (INT of one word) or a real
// (REAL of one word, DOUBLE of one element). Either every condition names
// the same relation with IN or none does; without IN the rule belongs to the
// first relation that has the first attribute.
//
// Rules are numbered 1, 2, ... across DEFINE blocks: a new rule takes the
// number after the highest one stored. A faulty rule is reported with one
// message and leaves no rows behind (the rows already stored for it are
// deleted), and its number is given back. Faults add nothing to DEFINE's
// error count.
//
// The rule relations carry the rule password as their read and modify
// password: the setting ZEL_RULE_PASSWORD (services/vocabulary.h).
#pragma once

#include "ground/packed_text.h"

namespace zel {

struct Context;

// SETRUL: creates whichever of the rule relations ZLRULRRC and ZLRULRDT
// does not exist, with no rows and the rule password.
void SETRUL(Context& ctx);

// LODRUL: reads the RULES section (the RULES record is current) and returns
// with the first record that is a section keyword alone (ELEMENTS,
// ATTRIBUTES, RELATIONS, PASSWORDS, RULES or END) as the current record.
void LODRUL(Context& ctx);

}  // namespace zel
