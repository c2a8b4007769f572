// The item scanner: finds where a record ends on an input line (LXEND), cuts
// the record's part of the line into items (LXNEXI) and classifies each item
// as integer, real, generation option or text (LXGETI, LXGETR).
//
// Both LXEND and LXNEXI walk the line with one tokenizer, so the record
// separators that LXEND honours are exactly those outside the quoted texts
// and comments that LXNEXI sees. Positions are 1-based; they never read
// outside the line.
#pragma once

#include <string_view>

#include "lexer/lexer_records.h"

namespace zel {

struct LexerState;
struct Platform;

// The part of a line that belongs to the current record.
struct RecordEnd {
  Word length = 0;         // characters 1..length belong to the record (NCHAR)
  Word used = 0;           // characters consumed; 0 when the whole line is used (NUSED)
  bool continues = false;  // the record goes on on the next line (CONT)
  OpenKind open_after = OpenKind::kNone;  // what is still open at the end of the part
};

// LXEND: the record ends before the first record separator that is not inside
// a quoted text or a comment (OPEN is what the previous line left open).
// Without a separator the record takes the whole line, and a final
// continuation mark is dropped and makes the record continue; a quoted text
// or comment still open at the end also makes it continue.
RecordEnd LXEND(const LexerState& lexer, const InputLine& line, OpenKind open);

// LXNEXI: scans the record part 1..NCHAR of LINE from IPOS, with the open
// state and the comma state left in lexer.item_scan by the previous call, and
// fills lexer.item_scan with the next item (first == 0: none left). Returns the
// position where the next scan starts.
int LXNEXI(LexerState& lexer, const InputLine& line, int ipos, int nchar);

// LXGETI: an optional sign and one or more digits, fitting 32 bits.
[[nodiscard]] bool LXGETI(const LexerConstants& constants, std::string_view item, Word& value);
// LXGETR: at least 2 characters; an optional sign, digits with one decimal
// point and/or an exponent "E" with an optional sign and digits; "." or "E"
// present; the exponent at most 38 in magnitude and the value a finite 32-bit
// real.
[[nodiscard]] bool LXGETR(const LexerConstants& constants, std::string_view item, float& value);

}  // namespace zel
