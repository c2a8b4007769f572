// Row formatting and the UNLOAD line writer. Turns one column of one row into characters of the
// report line being built (SelectLayout::output_line), following the layout
// that SELPAR laid down in SelectLayout. A value may take several lines: a
// long text is wrapped at word boundaries, a long vector or matrix is
// continued n elements to a line when the column has a paragraph width.
//
// Column k of SelectLayout is at index k - 1 of its arrays. Numeric elements
// are written in 8 positions each, 10 positions apart; integers right-aligned
// (asterisks when they do not fit), reals by RTOC; the null marker prints as
// "-0-". Values are read from a span, and words beyond it read as null, so a
// damaged row can never make the formatter read outside the row.
#pragma once

#include <span>

#include "ground/data_type.h"

namespace zel {

struct Context;

// Element width of numeric columns, and the distance between elements.
inline constexpr int kNumberWidth = 8;
inline constexpr int kNumberPitch = 10;
// The count slot of a variable-length vector or matrix: taken in columns
// this wide or wider; the elements then start this far from the column start.
inline constexpr int kCountSlotMinWidth = 20;

// SELPUT: one element VALUE of type TYPE into TEXT(START .. START+WIDTH-1).
// A blank word writes nothing; the null marker writes "-0-" (cut to WIDTH).
void SELPUT(Word value, Word type, int width, int start, std::span<Word> text);

// SELOUT: the next piece of column K into SelectLayout::output_line. DATA is
// the column's value in the row (for a variable-length value, its first data
// word after the two header words). Advances NextElement(K); DONE = 1 when
// the column has nothing left for further lines.
void SELOUT(Context& ctx, std::span<const Word> data, int k, Word& done);

// ISCAN: scans |N| characters of S from START (forwards for N >= 0,
// backwards for N < 0) for one of the SLEN characters of SET from SSTART.
// Returns the found character's index within those (1..SLEN) and sets POS to
// its position in S; returns 0 and POS = 0 when none is found.
int ISCAN(std::span<const Word> s, int start, int n, std::span<const Word> set, int sstart,
          int slen, int& pos);

// NSCAN: scans like ISCAN; returns the position of the first character of S
// that differs from SET(SSTART), or 0.
int NSCAN(std::span<const Word> s, int start, int n, std::span<const Word> set, int sstart,
          int slen);

// WRLINE: ends one line of UNLOAD text and writes it on the report unit.
// The character at N becomes the continuation mark "+", or a blank when
// LAST_OF_RECORD = 1; the line is written by SPOUT(LINE, N); positions 1..80
// of LINE become blanks and N = 2 (the next text starts after the
// carriage-control position).
void WRLINE(Context& ctx, Word& n, Word last_of_record, std::span<Word> line);

}  // namespace zel
