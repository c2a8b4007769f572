// Menu mode: a question-and-answer dialogue that creates, extends, loads
// and queries a database for a user who does not know the command language.
//
// The main routine calls INTCON again and again; INTCON answers with a code
// that says what to run next, and on its next call takes the dialogue up
// where that left it:
//   CRE, UPD  compile the DEFINE block the schema dialogue wrote to SCHEMA,
//             then back to the menu (which asks whether to load);
//   LOD       run LOAD on the record LOAD relation that INTLOD made current,
//             then back to the menu (which asks for more relations to load);
//   QUE, COM  command mode (the database chosen stays open);
//   EXIT      end the run (the database closed);
//   QUIT      stop at once, without the END line.
// Menu mode keeps nothing between calls but the code and the database name
// in DatabaseState.
#pragma once

#include "ground/packed_text.h"

namespace zel {

// The codes INTCON answers with, and the main routine acts on.
inline constexpr Word kCodeExit = make_word("EXIT");
inline constexpr Word kCodeQuit = make_word("QUIT");
inline constexpr Word kCodeCommand = make_word("COM");
inline constexpr Word kCodeQuery = make_word("QUE");
inline constexpr Word kCodeLoad = make_word("LOD");
inline constexpr Word kCodeCreate = make_word("CRE");
inline constexpr Word kCodeUpdate = make_word("UPD");

struct Context;
class AnswerReader;

// INTCON(CODE): CODE in is CRE or UPD after a schema was compiled, LOD after
// a LOAD, anything else for a fresh start; out one of CRE, UPD, LOD, QUE,
// COM, QUIT, EXIT.
void INTCON(Context& ctx, Word& code);

// INTLOD(CODE): the load dialogue. CODE in is 0 for the first relation of a
// load, LOD after a LOAD (it then asks for more relations first); out LOD
// with the record LOAD relation current, QUE when no more is to be loaded,
// or QUIT or EXIT. EXIT also when the database has no relation.
void INTLOD(Context& ctx, AnswerReader& answers, Word& code);

}  // namespace zel
