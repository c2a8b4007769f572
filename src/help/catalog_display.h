// LISTREL and EXHIBIT: the catalogue as the user may see it. Both only read
// the RelationTable and the AttributeTable; what they show goes to the
// report unit, their faults to the message unit.
//
// A relation is visible to the user whose password (USER) is the owner's,
// or equals its read or its modify password, or when it has no read
// password. The two rule relations are kept for the system: they are never
// named in a list, nor found by EXHIBIT. Passwords are never shown, only
// whether one is set.
#pragma once

namespace zel {

struct Context;

// LSTREL: LISTREL lists the names of the visible relations; LISTREL name
// describes one relation (its dates, passwords set, attributes and row
// count); LISTREL ALL describes every visible relation.
void LSTREL(Context& ctx);
// XHIBIT: EXHIBIT att1 [att2 ... att10] names the visible relations that
// hold every listed attribute.
void XHIBIT(Context& ctx);

}  // namespace zel
