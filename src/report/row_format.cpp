#include "report/row_format.h"

#include <algorithm>
#include <bit>

#include "context.h"
#include "report/number_text.h"
#include "report/output_lines.h"
#include "storage/attribute_table.h"

namespace zel {

namespace {

constexpr int kVectorCountDigits = 6;
constexpr int kMatrixDimensionDigits = 4;
constexpr int kUnloadLineChars = 80;

// Word INDEX (0-based) of a value; beyond the row it reads as null.
Word value_word(std::span<const Word> data, long index) {
  if (index < 0 || index >= static_cast<long>(data.size())) return kNullValue;
  return data[static_cast<std::size_t>(index)];
}

// The first word of element P (1-based) of a numeric value.
Word element_word(std::span<const Word> data, Word type, long element) {
  const long words_per_element = is_double_type(type) ? 2 : 1;
  return value_word(data, (element - 1) * words_per_element);
}

// Element (i, j) of a matrix of ROWS rows, stored column after column.
long matrix_element(long row, long column, long rows) {
  return (column - 1) * rows + row;
}

struct Column {
  SelectLayout& layout;
  int index;  // k - 1

  Word& next() { return layout.next_element[index]; }
  Word start() const { return layout.column_start[index]; }
  Word width() const { return layout.column_width[index]; }
  Word paragraph() const { return layout.paragraph_width[index]; }
  Word type() const { return layout.column_type[index]; }
  Word count() const { return layout.element_count[index]; }
  Word rows() const { return layout.row_count[index]; }
  Word columns() const { return layout.col_count[index]; }
  Word choice() const { return layout.element_choice[index]; }
  bool variable() const { return layout.variable_length[index] != 0; }
  std::span<Word> line() { return layout.output_line; }
};

void write_text_piece(Column column, std::span<const Word> data, Word& done) {
  const Word next = column.next();
  if (column.paragraph() == 0) {
    const int n = std::min(column.width(), column.count());
    STRMOV(data, next, n, column.line(), column.start());
    column.next() = column.count() + 1;
    return;
  }
  int n = column.width();
  const int remaining = column.count() - next + 1;
  if (remaining <= n) {
    STRMOV(data, next, remaining, column.line(), column.start());
    column.next() = column.count() + 1;
    return;
  }
  // Break at the last blank within the width, or just after it; a piece of
  // 4 characters or fewer up to that blank is not worth it: cut hard.
  const Word blank = char_word(' ');
  const std::span<const Word> blank_set(&blank, 1);
  int blank_position = 0;
  if (ISCAN(data, next + n, -n, blank_set, 1, 1, blank_position) != 0) {
    const int piece = blank_position - next + 1;
    if (piece > 4) n = piece;
  }
  const int after_piece = next + n;
  const bool only_blanks_follow =
      NSCAN(data, after_piece, column.count() - after_piece + 1, blank_set, 1, 1) == 0;
  STRMOV(data, next, n, column.line(), column.start());
  if (only_blanks_follow) {
    column.next() = column.count() + 1;
  } else {
    column.next() = after_piece;
    done = 0;
  }
}

// Element slots on one line: as many as the column width holds, at most the
// paragraph width.
int slots_per_line(Column column) {
  int slots = (column.width() + 2) / (column.layout.element_width[column.index] + 2);
  if (column.paragraph() > 0) slots = std::min<int>(slots, column.paragraph());
  return slots;
}

// The count slot of a variable-length vector or matrix; on the value's first
// line it shows the dimensions. Returns the position of the first element.
int place_count_slot(Column column) {
  if (!column.variable() || column.width() < kCountSlotMinWidth) return column.start();
  if (column.next() == 1) {
    Word err = 0;
    if (is_matrix_type(column.type())) {
      ITOC(column.line(), column.start(), kMatrixDimensionDigits, column.rows(), err);
      ITOC(column.line(), column.start() + kMatrixDimensionDigits, kMatrixDimensionDigits,
           column.columns(), err);
    } else {
      ITOC(column.line(), column.start(), kVectorCountDigits, column.count(), err);
    }
  }
  return column.start() + kNumberPitch;
}

void write_vector_piece(Column column, std::span<const Word> data, Word& done) {
  const int first_position = place_count_slot(column);
  int slots = slots_per_line(column);
  if (first_position != column.start()) --slots;
  if (slots <= 0) {  // a column cut too narrow for one element
    column.next() = column.count() + 1;
    return;
  }
  const Word next = column.next();
  const int shown = std::min<int>(slots, column.count() - next + 1);
  for (int slot = 0; slot < shown; ++slot) {
    SELPUT(element_word(data, column.type(), next + slot), column.type(), kNumberWidth,
           first_position + slot * kNumberPitch, column.line());
  }
  column.next() = next + slots;
  if (column.paragraph() > 0 && column.next() <= column.count()) done = 0;
}

// Matrices are stored by columns and printed by rows. With a paragraph width
// every matrix row starts a new line; without one the rows follow one another
// on the one line as far as the slots reach.
void write_matrix_piece(Column column, std::span<const Word> data, Word& done) {
  const int first_position = place_count_slot(column);
  int slots = slots_per_line(column);
  if (first_position != column.start()) --slots;
  if (slots <= 0) {
    column.next() = column.count() + 1;
    return;
  }
  const long rows = column.rows();
  const long columns = column.columns();
  const long count = column.count();
  long printed = column.next() - 1;  // elements printed so far, in row order
  int shown = 0;
  while (shown < slots && printed < count && rows > 0 && columns > 0) {
    const long row = printed / columns + 1;
    const long col = printed % columns + 1;
    SELPUT(element_word(data, column.type(), matrix_element(row, col, rows)), column.type(),
           kNumberWidth, first_position + shown * kNumberPitch, column.line());
    ++shown;
    ++printed;
    if (column.paragraph() > 0 && printed % columns == 0) break;  // end of a matrix row
  }
  if (column.paragraph() > 0 && rows > 0 && columns > 0 && printed < count) {
    column.next() = static_cast<Word>(printed + 1);
    done = 0;
  } else {
    column.next() = column.count() + 1;
  }
}

void write_chosen_element(Column column, std::span<const Word> data) {
  long element = column.choice();
  bool inside = true;
  if (is_matrix_type(column.type())) {
    Word row = 0, col = 0;
    ITOH(row, col, column.choice());
    inside = row <= column.rows() && col <= column.columns();
    element = matrix_element(row, col, column.rows());
  } else {
    inside = element <= column.count();
  }
  const Word value = inside ? element_word(data, column.type(), element) : kNullValue;
  SELPUT(value, column.type(), kNumberWidth, column.start(), column.line());
  column.next() = std::max<Word>(column.count(), 1) + 1;
}

int scan_step(int n) {
  return n >= 0 ? 1 : -1;
}

}  // namespace

void SELPUT(Word value, Word type, int width, int start, std::span<Word> text) {
  if (value == kBlankWord) return;
  if (value == kNullValue) {
    const Word null_text = kNullValue;
    STRMOV(std::span<const Word>(&null_text, 1), 1, std::min(width, 3), text, start);
    return;
  }
  if (is_integer_type(type)) {
    Word err = 0;
    ITOC(text, start, width, value, err);
    if (err != 0) FILCH(text, start, width, char_word('*'));
    return;
  }
  RTOC(text, start, width, std::bit_cast<float>(value));
}

void SELOUT(Context& ctx, std::span<const Word> data, int k, Word& done) {
  done = 1;
  if (k < 1 || k > kMaxColumns) return;
  Column column{ctx.report.layout, k - 1};
  const Word next = column.next();
  if ((next != 1 && column.paragraph() == 0) || next > column.count() || next < 1) return;
  if (column.choice() != 0) {
    if (next == 1) write_chosen_element(column, data);
    return;
  }
  if (is_text_type(column.type())) {
    write_text_piece(column, data, done);
  } else if (is_matrix_type(column.type())) {
    write_matrix_piece(column, data, done);
  } else {
    write_vector_piece(column, data, done);
  }
}

int ISCAN(std::span<const Word> s, int start, int n, std::span<const Word> set, int sstart,
          int slen, int& pos) {
  pos = 0;
  const int step = scan_step(n);
  for (int scanned = 0, p = start; scanned < std::abs(n); ++scanned, p += step) {
    const char c = char_at(s, p);
    for (int member = 0; member < slen; ++member) {
      if (char_at(set, sstart + member) == c) {
        pos = p;
        return member + 1;
      }
    }
  }
  return 0;
}

int NSCAN(std::span<const Word> s, int start, int n, std::span<const Word> set, int sstart,
          int /*slen*/) {
  const char c = char_at(set, sstart);
  const int step = scan_step(n);
  for (int scanned = 0, p = start; scanned < std::abs(n); ++scanned, p += step) {
    if (char_at(s, p) != c) return p;
  }
  return 0;
}

void WRLINE(Context& ctx, Word& n, Word last_of_record, std::span<Word> line) {
  set_char_at(line, n, last_of_record == 1 ? ' ' : '+');
  SPOUT(ctx, line, n);
  FILCH(line, 1, kUnloadLineChars, char_word(' '));
  n = 2;
}

}  // namespace zel
