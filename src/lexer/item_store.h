// Storing items in the ItemTable (LXSTOR) and moving the current record to
// the previous one. Text is kept four characters to a word, each text item
// starting on a word boundary and blank-padded to the end of its last word.
//
// Every store checks the limits first and refuses, leaving the table as it
// was: fault 3 when the record already holds 100 items, fault 7 when the text
// would pass character 1160 of the text buffer.
#pragma once

#include <string_view>

#include "lexer/lexer_records.h"

namespace zel {

struct LexerState;
struct Platform;

inline constexpr Word kFaultTooManyItems = 3;
inline constexpr Word kFaultTooMuchText = 7;

// Where the characters of a text item come from: the input line (two quotes
// in a row stand for one), or an item of the previous or the current record
// (copied as they are).
enum class TextSource { kLine, kPreviousRecord, kCurrentRecord };

// LXSTOR: appends one item of TYPE. Text items take their characters from
// SOURCE: for kLine, LINE_CHARS; for the records, the characters
// FIRST..FIRST+LENGTH-1 of that record's text buffer (LINE_CHARS unused).
// Other items store IVALUE and RVALUE (a real item stores 0 as its integer
// value). Returns 0, kFaultTooManyItems or kFaultTooMuchText.
[[nodiscard]] Word LXSTOR(LexerState& lexer, TextSource source, int first, int length,
                          std::string_view line_chars, Word type, Word ivalue, float rvalue);

// Appends LINE_CHARS to the text of the last item (a quoted text that runs
// over the end of a line). Returns 0 or kFaultTooMuchText.
[[nodiscard]] Word extend_last_text(LexerState& lexer, std::string_view line_chars);

// The current record becomes the previous one; the current record is empty.
void save_current_as_previous(LexerState& lexer);
// The previous record is copied over the current one.
void copy_previous_to_current(LexerState& lexer);
// The current record becomes the one-item end-of-file record.
void make_end_of_file_record(LexerState& lexer);

}  // namespace zel
