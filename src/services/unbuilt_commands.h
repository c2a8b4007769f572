// The one home of the commands and routines whose subsystems are not built
// yet, so that the dispatcher, the main routine and QUERY can already hand
// over to them. The commands do nothing beyond the checks their caller made;
// TALLY and CMPUTE say that they are not available yet. Whoever builds
// a subsystem moves its routines to their home module and deletes them here.
// The module sits below every command so that any caller can reach it.
#pragma once

#include "ground/packed_text.h"

namespace zel {

struct Context;

void LSTREL(Context& ctx);  // LISTREL
void XHIBIT(Context& ctx);  // EXHIBIT
void MODIFY(Context& ctx);  // CHANGE, RENAME, DELETE, REMOVE
void ISREL(Context& ctx);   // INTERSECT
void PJECT(Context& ctx);   // PROJECT
void SUBREL(Context& ctx);  // SUBTRACT
void JOIREL(Context& ctx);  // JOIN
void RELOAD(Context& ctx);  // RELOAD
void UNLOAD(Context& ctx);  // UNLOAD
// TALLY and CMPUTE (COMPUTE): run by QUERY once it has opened the relation,
// compiled the WHERE clause and found a row; each says it is not available.
void TALLY(Context& ctx);
void CMPUTE(Context& ctx);
// HELP: works on the current (HELP) record; returns to the record reader.
void ZLHELP(Context& ctx);
// INTCON(CODE): the menu dialogue; answers a 4-character code (until menu
// mode is built: COM, go to command mode).
void INTCON(Context& ctx, Word& code);

}  // namespace zel
