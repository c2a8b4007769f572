/*
 * Gives each command handed over by the dispatcher a body that does nothing. INTCON is the one
 * with an effect: it sets CODE to the packed word COM.
 */
#include "session/unbuilt_commands.h"

#include "context.h"

namespace zel {

void LSTREL(Context&) {}
void XHIBIT(Context&) {}
void MODIFY(Context&) {}
void RULES(Context&) {}
void ISREL(Context&) {}
void PJECT(Context&) {}
void SUBREL(Context&) {}
void JOIREL(Context&) {}
void BUILD(Context&) {}
void RELOAD(Context&) {}
void UNLOAD(Context&) {}
void ZLHELP(Context&) {}

void INTCON(Context&, Word& code) {
  code = make_word("COM");
}

}  // namespace zel
