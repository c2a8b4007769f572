// Commands that the dispatcher and the record reader already hand over but
// whose subsystems are not built yet. Each does nothing beyond the checks the
// dispatcher made before calling it; its owner moves it to its home module
// (and deletes it here) when building it.
#pragma once

#include "ground/packed_text.h"

namespace zel {

struct Context;

void LSTREL(Context& ctx);  // LISTREL
void XHIBIT(Context& ctx);  // EXHIBIT
void MODIFY(Context& ctx);  // CHANGE, RENAME, DELETE, REMOVE
void RULES(Context& ctx);   // PRINT (the rule listing)
void ISREL(Context& ctx);   // INTERSECT
void PJECT(Context& ctx);   // PROJECT
void SUBREL(Context& ctx);  // SUBTRACT
void JOIREL(Context& ctx);  // JOIN
void BUILD(Context& ctx);   // BUILD KEY
void RELOAD(Context& ctx);  // RELOAD
void UNLOAD(Context& ctx);  // UNLOAD
// HELP: works on the current (HELP) record; returns to the record reader.
void ZLHELP(Context& ctx);
// INTCON(CODE): the menu dialogue; answers a 4-character code (until menu
// mode is built: COM, go to command mode).
void INTCON(Context& ctx, Word& code);

}  // namespace zel
