/*
 * Checks how a column's value is found in a stored row and how variable values are written behind
 * a row's fixed words, with rows held as vectors of words and columns counted from 1.
 * locate_row_value takes a fixed value's words from the length word, and for a variable value
 * follows the offset word in its column to a two-word header: the data word count, then the
 * value's hi word, then the data. VariablePartWriter lays rows out in that form, and its tests
 * read them back through the same locating calls, so writer and reader must agree on the header
 * order.
 */
#include "ground/row_value.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <ostream>
#include <vector>

namespace zel {
namespace {

constexpr Word kMaxWord = std::numeric_limits<Word>::max();

// A row of 4 fixed words (A INT at 1, T TEXT 5 at 2-3, V TEXT VAR at 4)
// and V's variable part at word 5: 2 data words, 6 characters.
std::vector<Word> sample_row() {
  // Word 4 holds V's offset; the header fills words 5 and 6, so the data sits at words 7 and 8 and
  // ends exactly at the row's end, which several cases below rely on.
  return {7, make_word("HELL"), make_word("O   "), 5, 2, 6, make_word("ABCD"), make_word("EF  ")};
}

// Owns a copy of a RowValue's words, so the defaulted == compares contents rather than spans.
struct Located {
  bool present;
  std::vector<Word> words;
  Word hi;
  friend bool operator==(const Located&, const Located&) = default;
};

Located locate(const std::vector<Word>& row, Word column, Word length_word) {
  const RowValue value = locate_row_value(row, column, length_word);
  return {value.present, std::vector<Word>(value.words.begin(), value.words.end()), value.hi};
}

// Lets gtest print a Located when an expectation fails.
std::ostream& operator<<(std::ostream& out, const Located& v) {
  out << (v.present ? "present" : "absent") << " hi " << v.hi << " words";
  for (Word w : v.words) out << " " << w;
  return out;
}

// Every refusal must clear hi as well as the span, since == compares all three fields.
const Located kAbsent{false, {}, 0};

TEST(RowValue, LocatesFixedAndVariableValues) {
  const std::vector<Word> row = sample_row();
  // A length word of 1 is a one-word value. 500002 is the packed pair hi 5, lo 2, giving 2 words
  // and hi 5. A length word of 0, or a pair with lo 0 such as 500000, marks a variable value,
  // whose hi (6) comes from the header. Length 2 at column 7 covers words 7 and 8 with hi 0;
  // length 3 would need a word 9.
  struct Case {
    const char* what;
    Word column, length_word;
    Located expected;
  } cases[] = {
      {"INT", 1, 1, {true, {7}, 0}},
      {"TEXT 5", 2, 500002, {true, {make_word("HELL"), make_word("O   ")}, 5}},
      {"TEXT VAR", 4, 0, {true, {make_word("ABCD"), make_word("EF  ")}, 6}},
      {"matrix of 5 rows, variable columns",
       4,
       500000,
       {true, {make_word("ABCD"), make_word("EF  ")}, 6}},
      {"fixed value ending at the last word",
       7,
       2,
       {true, {make_word("ABCD"), make_word("EF  ")}, 0}},
      {"fixed value running past the row", 7, 3, kAbsent},
      {"column beyond the row", 9, 1, kAbsent},
      {"column 0", 0, 1, kAbsent},
      {"negative column", -1, 1, kAbsent},
      {"negative length word", 1, -3, kAbsent},
      {"column of a variable value beyond the row", 9, 0, kAbsent},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(locate(row, c.column, c.length_word), c.expected) << c.what;
  }
}

TEST(RowValue, AVariableValueOutsideItsRowIsNotPresent) {
  struct Case {
    const char* what;
    Word offset, data_words;
    bool present;
    std::size_t words;
  } cases[] = {
      {"as stored, ending at the row's last word", 5, 2, true, 2},
      {"no data words", 5, 0, true, 0},
      {"one data word fewer", 5, 1, true, 1},
      {"one data word past the row", 5, 3, false, 0},
      {"a huge count", 5, kMaxWord, false, 0},
      {"a negative count", 5, -1, false, 0},
      {"offset 0", 0, 2, false, 0},
      {"negative offset", -5, 2, false, 0},
      {"header's second word past the row", 8, 2, false, 0},
      {"offset beyond the row", 9, 2, false, 0},
      {"a huge offset", kMaxWord, 2, false, 0},
  };
  // Each case rewrites V's offset word. Only at offset 5 is the header's count word replaced, so
  // other offsets point at words that still hold sample data. Offset 8 would put the header's
  // second word at word 9 of an 8-word row.
  for (const Case& c : cases) {
    std::vector<Word> row = sample_row();
    row[3] = c.offset;
    if (c.offset == 5) row[4] = c.data_words;
    const RowValue value = locate_variable_value(row, 4);
    EXPECT_EQ(value.present, c.present) << c.what;
    EXPECT_EQ(value.words.size(), c.words) << c.what;
    // Whatever is located lies within the row.
    if (!value.words.empty()) {
      // The span must point into the row's own storage, not into a copy.
      EXPECT_GE(value.words.data(), row.data()) << c.what;
      EXPECT_LE(value.words.data() + value.words.size(), row.data() + row.size()) << c.what;
    }
  }
}

TEST(VariablePart, ValuesGoBehindTheirHeadersAndReadBack) {
  // Fixed part: A INT at 1, V1 at 2, B INT at 3, V2 at 4.
  std::vector<Word> row(20, -9);
  VariablePartWriter writer(row, 4);
  EXPECT_EQ(writer.words_used_before_data(), 6);  // fixed part and the first header
  EXPECT_EQ(writer.row_length(), 4);
  // The first value written where next_data() says, as LOAD's parser does.
  const std::span<Word> data = writer.next_data();
  ASSERT_EQ(data.size(), 14u);
  data[0] = make_word("ABCD");
  data[1] = make_word("E   ");
  // Arguments are column, data word count, then hi; the data itself was already placed through
  // next_data.
  ASSERT_TRUE(writer.finish_value(2, 2, 5));
  const std::vector<Word> list = {10, 20, 30};
  ASSERT_TRUE(writer.append_value(4, list, 1));
  // Each value adds its header's 2 words plus its data: 4 + 4 + 5 = 13.
  EXPECT_EQ(writer.row_length(), 4 + (2 + 2) + (2 + 3));
  EXPECT_EQ(writer.words_used_before_data(), 15);

  // Counting from word 1: word 2 gets offset 5 and word 4 gets offset 9, the next free word after
  // the first value. Words 1 and 3 keep -9.
  const std::vector<Word> expected_head = {
      -9, 5, -9, 9, 2, 5, make_word("ABCD"), make_word("E   "), 3, 1, 10, 20, 30};
  EXPECT_EQ(std::vector<Word>(row.begin(), row.begin() + 13), expected_head);
  const std::span<const Word> stored(row.data(), writer.row_length());
  EXPECT_EQ(locate(std::vector<Word>(stored.begin(), stored.end()), 2, 0),
            (Located{true, {make_word("ABCD"), make_word("E   ")}, 5}));
  EXPECT_EQ(locate(std::vector<Word>(stored.begin(), stored.end()), 4, 0),
            (Located{true, {10, 20, 30}, 1}));
}

TEST(VariablePart, AValueThatDoesNotFitWritesNothing) {
  struct Case {
    const char* what;
    Word fixed_words, column, data_words;
    bool fits;
  } cases[] = {
      {"data ending at the row's last word", 2, 1, 6, true},
      {"one data word too many", 2, 1, 7, false},
      {"header at the last two words, no data", 8, 1, 0, true},
      {"header's second word past the row", 9, 1, 0, false},
      {"column beyond the row", 2, 11, 1, false},
      {"column 0", 2, 0, 1, false},
      {"negative fixed part", -3, 1, 0, false},
      {"huge fixed part", kMaxWord, 1, 0, false},
  };
  for (const Case& c : cases) {
    std::vector<Word> row(10, -9);
    VariablePartWriter writer(row, c.fixed_words);
    const std::vector<Word> data(static_cast<std::size_t>(c.data_words), 4);
    EXPECT_EQ(writer.append_value(c.column, data, 1), c.fits) << c.what;
    // A refusal changes no word, and row_length stays at the fixed part as given, even a negative
    // or huge one.
    if (!c.fits) {
      EXPECT_EQ(row, std::vector<Word>(10, -9)) << c.what;
      EXPECT_EQ(writer.row_length(), c.fixed_words) << c.what;
    }
  }
  // finish_value refuses the same way when the data words would run past.
  std::vector<Word> row(10, -9);
  VariablePartWriter writer(row, 2);
  EXPECT_FALSE(writer.finish_value(1, 7, 1));
  // A negative count is refused, just as a count that runs past the row.
  EXPECT_FALSE(writer.finish_value(1, -1, 1));
  EXPECT_EQ(row, std::vector<Word>(10, -9));
}

TEST(DoubleElement, HoldsASingleAndAZeroWord) {
  for (double value : {0.0, 100.0, -40.0, 104.0, 1.0e30, 0.1}) {
    std::vector<Word> words = {-9, -9, -9};
    store_double_element(words, value);
    // bit_cast needs Word to be as large as a float; the double is narrowed to a float and stored
    // in the first word.
    EXPECT_EQ(words[0], std::bit_cast<Word>(static_cast<float>(value))) << value;
    EXPECT_EQ(words[1], 0) << value;
    EXPECT_EQ(words[2], -9) << value;
    // Reading back gives the float's rounding: 0.1 returns as the float nearest 0.1, widened.
    EXPECT_EQ(double_element_value(words[0]), static_cast<double>(static_cast<float>(value)));
  }
  std::vector<Word> one_word = {-9};
  // One word is too short for both words of the element, so nothing is written.
  store_double_element(one_word, 1.0);
  EXPECT_EQ(one_word[0], -9);
}

}  // namespace
}  // namespace zel
