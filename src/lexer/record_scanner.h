// The record scanner: makes the next input record the current record of the
// ItemTable. Lines come from the line reader; the record ends at a record
// separator ("$" or ";") outside quoted texts and comments, or at the end of a
// line that does not end in the continuation mark "+"; a quoted text or a
// comment left open runs on to the next line. Empty and comment-only records
// are skipped, option lines ("*(SET ...)") are applied, and the generation
// options are expanded as the items arrive.
//
// Fault codes of LXLREC (message prefix " *** ERROR *** - "):
//   1 *N past the previous record     2 *N or ** asks for no item
//   3 more than 100 items             4 *=N as the first item
//   5 *+N not the first item          6 *=N with N <= 0
//   7 more than 1160 text characters  8 *=N increment of the wrong type
//  21 more increments than items     22 increment of the wrong type
//  25 text, null or *+N in a generation record
#pragma once

#include <span>

#include "ground/packed_text.h"

namespace zel {

struct LexerState;
struct Platform;

// LXCONS: the lexer's constants and start state (once, at start-up): item
// counts 0, next free character 1, input unit 5, message unit 6, echo on,
// no generation pending, no previous prompt.
void LXCONS(LexerState& lexer);

// LXLREC: makes the next record the current record. With TEXT_CHARS > 0 the
// lines are taken from TEXT (80 characters to a line) instead of the input
// unit; the input unit's line is left as it was. QUIET = 0: a fault is
// reported on the message unit, the faulty record is dropped with the rest of
// its lines and the next record is read; QUIET != 0: LXLREC returns at once
// with the fault code in IERR. IERR = 0 on success. End of input gives the
// one-item record of type "EOF " (an unfinished record is dropped).
void LXLREC(LexerState& lexer, Platform& platform, std::span<const Word> text, int text_chars,
            int quiet, Word& ierr);
// LXLREC from the input unit, reporting faults.
void LXLREC(LexerState& lexer, Platform& platform);

// True while generated records (*+N) are still to be returned.
bool generation_pending(const LexerState& lexer);

}  // namespace zel
