// TALLY: how often each distinct value of one attribute occurs among the
// qualifying rows, the values in sorted order with their counts.
//
// QUERY has opened the relation, compiled the WHERE clause and sorted the
// tallied values (SORT mode 2, ascending or with "= D" descending) before
// it calls TALLY; TALLY reads them back through GTSORT.
//
// The report, on the report unit: a new page (on a file the new-page line,
// on the terminal an empty line), then the attribute's name over dashes
// and, 5 positions after the column, "NUMBER OF OCCURRENCES" over 21
// dashes; then one line per distinct value: the value in the column and
// its count right-aligned in 8 positions under the heading. Values are
// equal when their sort keys are (the first word of a number, up to 5
// words of a text), and the first of them is shown. When the lines of a
// page reach PageLength the page is started anew with both heading lines.
#pragma once

namespace zel {

struct Context;

// TALLY: no attribute column laid out (SELPAR in tally mode) writes
// " -WARNING- NO VALID ATTRIBUTES SPECIFIED" and ends the command.
void TALLY(Context& ctx);

}  // namespace zel
