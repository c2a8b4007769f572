// The line reader and record scanner: reads input lines of 80 characters,
// cuts them into records at the record separators, joins continuation lines,
// splits records into typed items, expands the generation options and keeps
// the current and previous record in the ItemTable.
#pragma once

#include <span>

#include "lexer/packed_text.h"

namespace zel {

struct Context;

// LXCONS: the lexer's constants and start state (once, at start-up).
void LXCONS(Context& ctx);

// LXLREC: makes the next record the current record. With a non-empty TEXT
// lines are taken from that packed text (TEXT_CHARS characters, 80 to a line)
// instead of the input unit. QUIET = 0: faults are reported on the message
// unit and the faulty record skipped; QUIET != 0: return at once with the
// fault code in IERR. IERR = 0 on success. End of input gives the one-item
// record of type "EOF ".
void LXLREC(Context& ctx, std::span<const Word> text, int text_chars, int quiet, Word& ierr);
// LXLREC from the input unit, reporting faults.
void LXLREC(Context& ctx);

// True while generated records (*+N) are still to be returned.
bool generation_pending(const Context& ctx);

}  // namespace zel
