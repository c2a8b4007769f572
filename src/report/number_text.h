// Number-to-text conversion for reports. Report lines are built in packed
// text, so REAL values are turned into characters here rather than by
// formatted output: RTOC picks by itself between a fixed-point form with as
// many decimals as fit and an exponent form (d.ddd followed by the signed
// exponent, no letter: 1.2346+7, -2.5-3). Fixed-point values are
// left-aligned with trailing zeros dropped; a value that fits in no form
// fills its field with "*".
//
// Contract: TEXT changes only in START .. START + WIDTH - 1 (and positions
// outside the text are never written). REAL arithmetic is single precision:
// the values are rounded as 32-bit reals, and the digits beyond the seventh
// significant one are those of the single-precision value. A value that is
// not a finite number (a damaged row word) is written as asterisks.
#pragma once

#include <span>

#include "ground/packed_text.h"

namespace zel {

// IEXP: the number of decimal digits of X before the point,
// floor(log10 |X|) + 1, exact for every representable X (5.0 -> 1,
// 0.5 -> 0, 0.05 -> -1); -1000000 for X = 0.
int IEXP(float x);

// ROUN: X moved away from zero by half a unit of the last of N printed
// digits (N - 1 for a negative X, leaving room for the sign), so that a
// later truncation rounds. Unless ALLOWSMALL, values below 0.1 are rounded
// as if they had no digit before the point.
float ROUN(float x, int n, bool allow_small);

// RTOF: VALUE with DEC decimals in WIDTH positions from START; the exponent
// form when the fixed form cannot show it, asterisks when neither fits.
void RTOF(std::span<Word> text, int start, int width, int dec, float value);

// RTOC: VALUE in WIDTH positions from START with as many decimals as fit.
void RTOC(std::span<Word> text, int start, int width, float value);

}  // namespace zel
