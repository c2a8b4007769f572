// Record-level I/O on direct-access files: fixed-length records of 32-bit
// little-endian words, addressed by unit number (30..41). Every failure is a
// non-zero IOS, never an exception.
#pragma once

#include <span>

#include "lexer/packed_text.h"

namespace zel {

struct Context;

// The files connected to the direct-access units.
struct DirectUnits {};

// RIOOPN: opens (creating when missing) the file NAME on UNIT with records of
// LENW words; UnitWriteCount of UNIT = 0.
void RIOOPN(Context& ctx, const Name8& name, int unit, int lenw, Word& ios);
// RIOIN: words 1..N of record REC into BUF; IOS != 0 beyond the end of file.
void RIOIN(Context& ctx, int unit, Word rec, std::span<Word> buf, int n, Word& ios);
// RIOOUT: BUF(1..N) as record REC (REC = 0: record UnitWriteCount after +1).
void RIOOUT(Context& ctx, int unit, Word rec, std::span<const Word> buf, int n, Word& ios);
// Disconnects UNIT (nothing when not connected).
void RIOCLS(Context& ctx, int unit);
// DROPF: deletes the file NAME if it exists; reports nothing.
void DROPF(Context& ctx, const Name8& name);

}  // namespace zel
