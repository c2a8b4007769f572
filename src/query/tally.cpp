/*
 * Prints the TALLY report from values GTSORT returns in sorted order. SELPAR lays out the one
 * attribute column, and TALLY adds the count heading after it. TALLY then groups adjacent records
 * whose sort keys compare equal and passes each group's first record and size to write_value.
 * write_value prints that value's lines with the count on the first line, and starts a new page
 * whenever the current one is full.
 */
#include "query/tally.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

#include "context.h"
#include "io/units.h"
#include "query/select.h"
#include "report/output_lines.h"
#include "report/row_format.h"
#include "services/messages.h"
#include "sort/sort_driver.h"
#include "sort/sort_engine.h"

namespace zel {

namespace {

constexpr std::string_view kCountHeading = "NUMBER OF OCCURRENCES";
constexpr int kCountGap = 5;  // from the column's last position to the count's first
constexpr int kCountWidth = 8;
constexpr Word kHeadingLines = 3;  // the page's first line and the two heading lines
constexpr Word kLayoutLineChars = kLayoutLineWords * kCharsPerWord;

void start_page(Context& ctx) {
  const bool to_terminal = ctx.session.units.report_unit == kTerminalOutputUnit;
  write_report(ctx, to_terminal ? " " : "1");
  SelectLayout& layout = ctx.report.layout;
  SPOUT(ctx, layout.header_line1, layout.line_width);
  SPOUT(ctx, layout.header_line2, layout.line_width);
}

// The lines of one distinct value and its count.
void write_value(Context& ctx, std::span<const Word> value, Word count, Word count_at,
                 Word& lines_on_page) {
  SelectLayout& layout = ctx.report.layout;
  layout.next_element[0] = 1;
  bool first_line = true;
  Word done = 0;
  // SELOUT sets done once the value's last line is in output_line, so a long value takes several
  // passes of this loop.
  while (done == 0) {
    std::fill(layout.output_line.begin(), layout.output_line.end(), kBlankWord);
    SELOUT(ctx, value, 1, done);
    if (first_line) {
      Word ignored = 0;
      ITOC(layout.output_line, count_at, kCountWidth, count, ignored);
      first_line = false;
    }
    // Paging is checked before each line is written, so the heading lines are repeated only when
    // another line is actually due.
    if (lines_on_page >= layout.page_length) {
      start_page(ctx);
      lines_on_page = kHeadingLines;
    }
    SPOUT(ctx, layout.output_line, layout.line_width);
    if (layout.line_written != 0) ++lines_on_page;
  }
}

}  // namespace

void TALLY(Context& ctx) {
  SelectLayout& layout = ctx.report.layout;
  set_report_page(ctx);
  SELPAR(ctx, true);
  if (layout.column_count <= 0) {
    write_message(ctx, " -WARNING- NO VALID ATTRIBUTES SPECIFIED");
    return;
  }
  // SELPAR leaves LineWidth at the column's last position.
  const Word count_at = layout.line_width + kCountGap;
  put_text(layout.header_line1, count_at, kCountHeading);
  FILCH(layout.header_line2, count_at, static_cast<int>(kCountHeading.size()), char_word('-'));
  layout.line_width =
      std::min<Word>(count_at + static_cast<Word>(kCountHeading.size()) - 1, kLayoutLineChars);
  start_page(ctx);
  Word lines_on_page = kHeadingLines;

  const std::vector<SortKey> keys = sort_keys_of(ctx.sort.control, kSortTallyMode);
  std::vector<Word> value;
  Word count = 0;
  std::span<const Word> record;
  while (GTSORT(ctx, record)) {
    // Equal values are adjacent after the sort; count 0 means no group is open yet, so the first
    // record always opens one.
    if (count > 0 && compare_sort_records(keys, value, record) == 0) {
      ++count;
      continue;
    }
    if (count > 0) write_value(ctx, value, count, count_at, lines_on_page);
    value.assign(record.begin(), record.end());
    count = 1;
  }
  // Flushes the last group; with no records at all, only the page heading is printed.
  if (count > 0) write_value(ctx, value, count, count_at, lines_on_page);
}

}  // namespace zel
