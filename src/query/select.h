// Query mode: the SELECT, TALLY and COMPUTE commands.
//
// QUERY is handed a record whose first item is SELECT, TALLY or COMPUTE. It
// checks the command's shape, opens the relation, checks the user's right to
// read it, compiles the WHERE clause, probes for a first qualifying row,
// prepares sorting and runs the command; then it reads the next record
// itself and keeps serving query commands (and NEWPAGE) until a record with
// any other first item is current, which it leaves to the dispatcher with
// the activity word "USE". Every fault ends only the current command.
//
// SELECT prints the report on the report unit: an empty line, the header
// (attribute names over dashes), then one or more lines per row, with
// paging: at the terminal a prompt every LINES lines (when LINES is set), on
// a file a new page every 56 lines (or LINES).
//
// Command shapes (keywords may be abbreviated to 3 characters):
//   SELECT attribute-list FROM relation [SORTED BY sort-list] [WHERE clause]
//   SELECT ALL FROM relation [SORTED BY sort-list] [WHERE clause]
//   TALLY attribute [= A | = D] FROM relation [WHERE clause]
//   COMPUTE function attribute FROM relation [WHERE clause]
//   attribute-list: { name-or-number [ ( i ) | ( i j ) ] [ = n ] }
//   sort-list:      { attribute [ = A | = D ] }
#pragma once

namespace zel {

struct Context;

// QUERY: serves query commands until a record that is not SELECT, TALLY,
// COMPUTE or NEWPAGE is current; that record stays current for the
// dispatcher. The activity word is "READ" while it runs, "USE" at return.
void QUERY(Context& ctx);

// SELECT: prints the report for the search QUERY prepared (rows from the
// sort file when SearchMode = 1, else from ZLLOOK).
void SELECT(Context& ctx);

// PageLength and LineWidth of a report: on the terminal no paging and 78
// characters, on a file 56 lines and 132 characters; LINES and WIDTH, when
// set, replace them.
void set_report_page(Context& ctx);

// SELPAR(TALLYMODE): parses the attribute list of the current record (the
// items before FROM; only item 2 in TALLY mode) into SelectLayout: column
// positions, widths, element choices and paragraph widths, the two header
// lines, and LineWidth = the last position used. Reads LineWidth as the
// width available. After a fault (its message and the syntax message are
// written) ColumnCount = 0.
void SELPAR(Context& ctx, bool tally_mode);

}  // namespace zel
