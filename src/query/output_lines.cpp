/*
 * Writes a packed report line to the report unit. SPOUT drops the trailing blank words, splits the
 * rest into physical lines of 33 words each, and records in LineWritten whether anything was
 * written.
 */
#include "query/output_lines.h"

#include <algorithm>
#include <string>

#include "context.h"
#include "io/units.h"

namespace zel {

namespace {

constexpr int kPhysicalLineWords = 33;

}  // namespace

void SPOUT(Context& ctx, std::span<const Word> line, int nchars) {
  ctx.select_layout.line_written = 1;
  // nchars is rounded up to whole words and capped at the span's size. Zero or fewer characters
  // give no words and no line.
  int words = nchars >= 1 ? (nchars - 1) / kCharsPerWord + 1 : 0;
  words = std::min<int>(words, static_cast<int>(line.size()));
  while (words > 0 && line[words - 1] == kBlankWord) --words;
  if (words == 0) {
    ctx.select_layout.line_written = 0;
    return;
  }
  for (int first = 0; first < words; first += kPhysicalLineWords) {
    const int count = std::min(kPhysicalLineWords, words - first);
    write_unit_line(ctx.platform, ctx.units.report_unit,
                    unpack_text(line.subspan(first, count), count * kCharsPerWord));
  }
}

}  // namespace zel
