// INTDEF, the schema dialogue of menu mode: asks question by question for
// the owner, the relations, their passwords and their attributes of a new
// database (CRE) or of relations added to the open one (UPD), checks every
// answer, and writes the result as a DEFINE block to the file SCHEMA
// (schema_block.h). It does not touch the catalogue: the main routine
// compiles the file with DEFINE when the code comes back unchanged.
//
// Limits of one dialogue: 25 relations, 50 attributes a relation, 100 new
// attributes. An attribute already in the database (UPD) or given earlier
// in the dialogue keeps its first definition; a different type, length or
// key is told. An answer whose first word is QUIT abandons the dialogue.
#pragma once

#include "ground/packed_text.h"

namespace zel {

struct Context;
class AnswerReader;

// INTDEF(NAME, CODE): NAME is the database name of the menu; CODE is CRE or
// UPD. On return CODE is unchanged when SCHEMA holds a block to compile, 0
// when the dialogue was abandoned or its block refused. The file is closed
// and kept in every case.
void INTDEF(Context& ctx, AnswerReader& answers, const Name8& name, Word& code);

}  // namespace zel
