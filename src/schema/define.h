// DEFINE, the schema compiler: compiles a DEFINE block into the catalogue of
// a database, creating the database when its files do not exist or extending
// an existing one with attributes, relations, passwords and integrity rules.
//
// Block grammar, one record each:
//   DEFINE name                 name of 1 to 6 characters
//   OWNER owner                 required for a new database, and for an
//                               existing one unless the user is its owner
//   ATTRIBUTES (or ELEMENTS)    then records: name type [length] [KEY]
//   RELATIONS                   then records: name WITH attr1 attr2 ...
//   PASSWORDS                   then records: RPW|MPW FOR rel IS pw, or
//                               READ|MODIFY PASSWORD FOR rel IS pw (rel ALL)
//   RULES                       then one integrity rule per record
//                               (schema/rule_definition.h)
//   END
// Sections come in any order, more than once. Relations and passwords are
// entered into the catalogue as each record is accepted and never undone;
// the files are written when DEFINE ends (the close inside a final ZLOPEN),
// and the database stays open.
//
// Faults: every fault is one message. In batch mode the faults of the DEFINE,
// OWNER and dispatch levels count towards a limit of 10 that ends the block;
// in interactive mode DEFINE reads on and always completes at END.
#pragma once

#include <array>
#include <span>

#include "ground/packed_text.h"
#include "schema/element_list.h"

namespace zel {

struct Context;

// CSC: the DEFINE command; the DEFINE record is the current record.
void CSC(Context& ctx);

// The section routines read records with LODREC until one starts a section
// (or is END) and return with it as the current record. Every fault adds 1
// to ERROR_COUNT.

// LODELE: the ATTRIBUTES section; each definition is appended to the
// ElementList (block 10).
void LODELE(Context& ctx, ElementList& elements, Word& error_count);
// LODREL: the RELATIONS section; TODAY stamps the new relations.
void LODREL(Context& ctx, const ElementList& elements, Word& error_count,
            const std::array<Word, 2>& today);
// CHKATT: creates the relation of the current record (name WITH attrs...).
// A name already in the database keeps its stored definition; otherwise the
// first ElementList entry of that name is used. No relation is created when
// a name is undefined or the row would exceed 1021 words. Key attributes get
// a new empty B-tree.
void CHKATT(Context& ctx, std::span<const Word> element_list, Word element_count, Word& error_count,
            const std::array<Word, 2>& today);
// LODPAS: the PASSWORDS section.
void LODPAS(Context& ctx, Word& error_count);

}  // namespace zel
