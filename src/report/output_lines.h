// Output lines of reports: SPOUT writes a built line on the report unit.
#pragma once

#include <span>

#include "ground/packed_text.h"

namespace zel {

struct Context;

// SPOUT(LINE, NCHARS): writes the first (NCHARS - 1) / 4 + 1 words of LINE on
// the report unit, trailing all-blank words dropped, at most 132 characters
// to a physical line (a longer line continues on the next). Nothing is
// written for an all-blank line. Sets SelectLayout::line_written.
void SPOUT(Context& ctx, std::span<const Word> line, int nchars);

}  // namespace zel
