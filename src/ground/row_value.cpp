/*
 * Finds attribute values in a row's data words and builds the variable part of a row.
 * locate_row_value reads the LO of the length word: above 0 means a fixed slice that starts at the
 * column, and 0 means the column word points at a two-word header (count, HI) that comes before
 * the data. VariablePartWriter keeps one cursor, the 1-based position of the next header. Callers
 * either write into next_data() and then call finish_value, or call append_value, which does both.
 * Every position, including positions read from the row itself, is checked against the row length
 * before any word is touched.
 */
#include "ground/row_value.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "ground/row_id.h"

namespace zel {

namespace {

// Whether the words FIRST .. FIRST + COUNT - 1 (1-based) lie in a row of
// ROW_LENGTH words.
bool lies_in_row(std::int64_t first, std::int64_t count, std::size_t row_length) {
  // The sum is taken in 64 bits, so a damaged column or count cannot wrap around. Example: first
  // 3, count 2, row of 4 words gives 2 + 2 = 4, which fits; first 4 would not.
  return first >= 1 && count >= 0 && first - 1 + count <= static_cast<std::int64_t>(row_length);
}

}  // namespace

RowValue locate_row_value(std::span<const Word> row, Word column, Word length_word) {
  const Word words = packed_lo(length_word);
  // A length word of 300001 gives 1 word with HI 3; LO 0 marks a variable value.
  if (words == 0) return locate_variable_value(row, column);
  RowValue value;
  if (!lies_in_row(column, words, row.size())) return value;
  value.words = row.subspan(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(words));
  value.hi = packed_hi(length_word);
  value.present = true;
  return value;
}

RowValue locate_variable_value(std::span<const Word> row, Word column) {
  RowValue value;
  if (!lies_in_row(column, 1, row.size())) return value;
  const Word part = row[static_cast<std::size_t>(column - 1)];
  // The column word comes from the row and may be damaged, so both header words must fit before
  // either is read.
  if (!lies_in_row(part, kVariableHeaderWords, row.size())) return value;
  // With P = 5, the count is word 5 (index 4), HI is word 6 (index 5), and the data start at word
  // 7.
  const Word data_words = row[static_cast<std::size_t>(part - 1)];
  const std::int64_t data_start = std::int64_t{part} + kVariableHeaderWords;
  if (!lies_in_row(data_start, data_words, row.size())) return value;
  value.words =
      row.subspan(static_cast<std::size_t>(data_start - 1), static_cast<std::size_t>(data_words));
  value.hi = row[static_cast<std::size_t>(part)];
  value.present = true;
  return value;
}

VariablePartWriter::VariablePartWriter(std::span<Word> row, Word fixed_words)
    : row_(row), next_free_word_(std::int64_t{fixed_words} + 1) {}

Word VariablePartWriter::words_used_before_data() const {
  // The +1 counts the second header word: a header at words 5 and 6 means 6 words are used. The
  // result is capped so it cannot overflow a Word.
  return static_cast<Word>(
      std::min<std::int64_t>(next_free_word_ + 1, std::numeric_limits<Word>::max()));
}

std::span<Word> VariablePartWriter::next_data() const {
  const std::int64_t data_start = next_free_word_ + kVariableHeaderWords;
  // When the header fits, data_start - 1 is at most the row size, so the subspan is valid, though
  // it may be empty.
  if (!lies_in_row(next_free_word_, kVariableHeaderWords, row_.size())) return {};
  return row_.subspan(static_cast<std::size_t>(data_start - 1));
}

bool VariablePartWriter::finish_value(Word column, Word words, Word hi) {
  const std::int64_t header = next_free_word_;
  if (!lies_in_row(column, 1, row_.size()) ||
      !lies_in_row(header, kVariableHeaderWords, row_.size()) ||
      !lies_in_row(header + kVariableHeaderWords, words, row_.size())) {
    return false;
  }
  // All three checks come before the first write, so a false result leaves the row unchanged.
  row_[static_cast<std::size_t>(column - 1)] = static_cast<Word>(header);
  row_[static_cast<std::size_t>(header - 1)] = words;
  row_[static_cast<std::size_t>(header)] = hi;
  // A header at 5 with 3 data words moves the cursor to 10.
  next_free_word_ = header + kVariableHeaderWords + words;
  return true;
}

bool VariablePartWriter::append_value(Word column, std::span<const Word> data, Word hi) {
  const std::span<Word> target = next_data();
  if (data.size() > target.size()) return false;
  // The data go in only when the value fits as a whole.
  if (!lies_in_row(column, 1, row_.size())) return false;
  std::copy(data.begin(), data.end(), target.begin());
  return finish_value(column, static_cast<Word>(data.size()), hi);
}

double double_element_value(Word first_word) {
  // Only the first word's bits are used, reinterpreted as a float and widened; the second word is
  // ignored.
  return static_cast<double>(std::bit_cast<float>(first_word));
}

void store_double_element(std::span<Word> two_words, double value) {
  if (two_words.size() < 2) return;
  // Narrowing to float drops precision beyond single precision.
  two_words[0] = std::bit_cast<Word>(static_cast<float>(value));
  two_words[1] = 0;
}

}  // namespace zel
