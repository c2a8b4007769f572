/*
 * SPOUT unpacks a line of packed words into characters and writes them on the report unit, in
 * physical lines of at most kPhysicalLineWords words each. physical_line fills one caller-owned
 * buffer and returns a view into it, so each view is valid only until the next call reuses that
 * buffer. line_written is set to 1 on entry and put back to 0 when the line holds only blank
 * words.
 */
#include "report/output_lines.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "context.h"
#include "io/units.h"

namespace zel {

namespace {

constexpr int kPhysicalLineWords = 33;

// The characters of one physical line, taken from its words (first
// character in the lowest byte) without building a string on the heap.
std::string_view physical_line(std::span<const Word> words,
                               std::array<char, kPhysicalLineWords * kCharsPerWord>& chars) {
  std::size_t n = 0;
  for (const Word word : words) {
    const auto bits = static_cast<std::uint32_t>(word);
    for (int byte = 0; byte < kCharsPerWord; ++byte) {
      chars[n++] = static_cast<char>((bits >> (8 * byte)) & 0xFFu);
    }
  }
  return std::string_view(chars.data(), n);
}

}  // namespace

void SPOUT(Context& ctx, std::span<const Word> line, int nchars) {
  ctx.report.layout.line_written = 1;
  // NCHARS is rounded up to whole words; zero or a negative count gives no word at all.
  int words = nchars >= 1 ? (nchars - 1) / kCharsPerWord + 1 : 0;
  words = std::min<int>(words, static_cast<int>(line.size()));
  while (words > 0 && line[words - 1] == kBlankWord) --words;
  if (words == 0) {
    ctx.report.layout.line_written = 0;
    return;
  }
  std::array<char, kPhysicalLineWords * kCharsPerWord> chars;
  // Each pass writes the next run of up to kPhysicalLineWords words, so a longer line continues on
  // the following physical lines.
  for (int first = 0; first < words; first += kPhysicalLineWords) {
    const int count = std::min(kPhysicalLineWords, words - first);
    write_unit_line(ctx.platform, ctx.session.units.report_unit,
                    physical_line(line.subspan(first, count), chars));
  }
}

}  // namespace zel
