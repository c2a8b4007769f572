/*
 * Parses one attribute value from the lexer's items into its stored words. PARVAL builds a
 * ValueParser, calls parse once, and copies the next item, word count and HI back only on success.
 * parse sends the value down the null, text or number path. The number forms check item types and
 * paren layout and record the accepted items in a ValueItems list, so nothing reaches the value
 * span until every item has passed. Before any item is taken, fits checks the caller's span and,
 * for variable values, the row limit. Each fault writes one message line and returns one of the
 * header's codes.
 */
#include "access/value_parser.h"

#include <array>
#include <bit>
#include <string>

#include "context.h"
#include "lexer/item_access.h"
#include "services/messages.h"
#include "storage/attribute_table.h"

namespace zel {

namespace {

// True for a one-character text item holding C; the parens of lists and matrices are recognised
// this way.
bool is_char_item(const Context& ctx, int item, char c) {
  return LXID(ctx.lexer, item) == kTypeText && LXLENC(ctx.lexer, item) == 1 &&
         char_of(LXCREC(ctx.lexer, item, 1)) == c;
}

// The null value: the item "-0-" as typed, or the null item of two commas.
bool is_null_item(const Context& ctx, int item) {
  const Word type = LXID(ctx.lexer, item);
  if (type == kTypeNull) return true;
  return type == kTypeText && LXLENC(ctx.lexer, item) == 3 &&
         char_of(LXCREC(ctx.lexer, item, 1)) == '-' && char_of(LXCREC(ctx.lexer, item, 2)) == '0' &&
         char_of(LXCREC(ctx.lexer, item, 3)) == '-';
}

// Word J of a text item with every position past its characters blank, so
// that a stored text is blank-padded whatever the text buffer held there.
Word text_word(const Context& ctx, int item, int j, Word chars) {
  Word word = LXWREC(ctx.lexer, item, j);
  const Word chars_before = (j - 1) * kCharsPerWord;
  for (int position = 1; position <= kCharsPerWord; ++position) {
    // With four characters to a word and CHARS 5, word 2 has chars_before 4, so positions 2 to 4
    // (characters 6 to 8) are blanked and position 1 keeps the fifth character.
    if (chars_before + position > chars) {
      // set_char_at works on a span, so the local word is wrapped as a one-word span and edited in
      // place.
      std::span<Word> one(&word, 1);
      set_char_at(one, position, ' ');
    }
  }
  return word;
}

// The first ")" item in FIRST..LAST, 0 when there is none.
int find_closing_paren(const Context& ctx, int first, int last) {
  for (int item = first; item <= last; ++item) {
    if (is_char_item(ctx, item, ')')) return item;
  }
  return 0;
}

// The items holding the numbers of one value, in storing order. Left
// uninitialized: only the first COUNT entries are ever read, and clearing
// the whole array for every value would cost more than parsing it.
struct ValueItems {
  std::array<int, kMaxItems> item;
  int count = 0;
  void add(int number) {
    // Items past kMaxItems are dropped, so count never exceeds the array and store_numbers never
    // reads past it.
    if (count < kMaxItems) item[count++] = number;
  }
};

class ValueParser {
 public:
  ValueParser(Context& ctx, int first, std::span<Word> value, Word type, Word words, Word hi,
              Word used)
      : ctx_(ctx),
        first_(first),
        last_item_(LXITEM(ctx.lexer)),
        value_(value),
        words_in_(words),
        hi_in_(hi),
        used_(used) {
    // TYPER splits the DataType word into its shape and its element type.
    TYPER(type, shape_, element_);
    doubled_ = element_ == kTypeDouble;
    // DOUBLE elements are matched against real items, since numbers arrive from the lexer as
    // singles; other elements must match the item type exactly.
    expected_ = doubled_ ? kTypeReal : element_;
    // Zero words per value marks a variable value; only then do USED and the row limit apply.
    variable_ = words == 0;
  }

  // Parses the value; on success fills the results.
  Word parse() {
    // The row check comes first, so a row already past the limit is refused even for a null value.
    if (used_ > kMaxRowWords) return row_too_long();
    if (words_in_ < 0 || hi_in_ < 0) return fault(kValueWrongLength);
    // A null is accepted for any type before the type-specific checks.
    if (is_null_item(ctx_, first_)) return store_null();
    if (element_ == kTypeTextValue) return parse_text();
    return parse_numbers();
  }

  int next_item() const { return next_item_; }
  Word words_out() const { return words_out_; }
  Word hi_out() const { return hi_out_; }

 private:
  // True when a value of NEED words fits the row and the caller's array.
  bool fits(long long need) const {
    // A fixed value is bounded only by the caller's span.
    if (!variable_) return need <= static_cast<long long>(value_.size());
    return used_ + need <= kMaxRowWords && need <= static_cast<long long>(value_.size());
  }

  Word fault(Word code) {
    static constexpr const char* kWhat[] = {"", "TYPE MISMATCH", "INCORRECT LENGTH",
                                            "PAREN MISMATCH"};
    // kWhat is indexed by the fault code, so CODE must be 1 to 3; the item number is shown three
    // columns wide.
    write_message(ctx_, std::string(" -ERROR- ") + kWhat[code] + " FOR VALUE STARTING AT ITEM " +
                            integer_field(first_, 3));
    return code;
  }

  Word row_too_long() {
    write_message(ctx_, " -ERROR- RELATION ROW LENGTH EXCEEDS" + integer_field(kMaxRowWords, 5));
    return kValueWrongLength;
  }

  Word store_null() {
    // A variable null takes one word, or two for DOUBLE; a fixed null fills the whole fixed width.
    const Word need = variable_ ? (doubled_ ? 2 : 1) : words_in_;
    if (!fits(need)) return row_too_long();
    for (Word w = 0; w < need; ++w) value_[w] = w == 0 ? kNullValue : kBlankWord;
    words_out_ = need;
    // For a variable TEXT null, HI counts the three characters of -0-; other variable nulls report
    // 1.
    hi_out_ = variable_ ? (element_ == kTypeTextValue ? 3 : 1) : hi_in_;
    next_item_ = first_ + 1;
    return kValueOk;
  }

  Word parse_text() {
    if (LXID(ctx_.lexer, first_) != kTypeText) return fault(kValueTypeMismatch);
    const Word chars = LXLENC(ctx_.lexer, first_);
    Word stored_words = words_in_;
    if (variable_) {
      stored_words = words_for_chars(chars);
      if (!fits(stored_words)) return row_too_long();
      hi_out_ = chars;
    } else {
      // A fixed text may be shorter than its declared characters; stored_words stays the full
      // fixed width, and text_word blanks the rest.
      if (chars > hi_in_) return fault(kValueWrongLength);
      if (!fits(stored_words)) return row_too_long();
      hi_out_ = hi_in_;
    }
    for (Word j = 1; j <= stored_words; ++j) value_[j - 1] = text_word(ctx_, first_, j, chars);
    words_out_ = stored_words;
    next_item_ = first_ + 1;
    return kValueOk;
  }

  Word parse_numbers() {
    // COUNT is the number of elements: a fixed DOUBLE of 6 words holds 3.
    const Word count = doubled_ ? words_in_ / 2 : words_in_;
    // Cheap early check: 4 elements starting at item 9 of 11 leave only 3 items, which is a wrong
    // length.
    if (!variable_ && last_item_ - first_ + 1 < count) return fault(kValueWrongLength);
    hi_out_ = hi_in_;
    Word code = kValueOk;
    if (is_char_item(ctx_, first_, '(')) {
      if (shape_ == kShapeMatrix) {
        code = parse_matrix(count);
      } else if (!variable_) {
        code = parse_fixed_list_in_parens(count);
      } else {
        code = parse_variable_list();
      }
    } else if (variable_) {
      return fault(kValueParenMismatch);
    } else {
      code = parse_bare_list(count);
    }
    if (code != kValueOk) return code;
    store_numbers();
    return kValueOk;
  }

  Word take_items(int from, int count) {
    for (int k = 0; k < count; ++k) {
      if (LXID(ctx_.lexer, from + k) != expected_) return fault(kValueTypeMismatch);
      items_.add(from + k);
    }
    return kValueOk;
  }

  Word words_for(long long values) const {
    return static_cast<Word>(doubled_ ? 2 * values : values);
  }

  Word parse_fixed_list_in_parens(Word count) {
    // The closing paren must sit exactly COUNT+1 items on. With "(" at item 10 and 3 elements, the
    // values are items 11 to 13, ")" is item 14, and parsing resumes at 15.
    if (!is_char_item(ctx_, first_ + count + 1, ')')) return fault(kValueWrongLength);
    if (!fits(words_for(count))) return row_too_long();
    if (const Word code = take_items(first_ + 1, count); code != kValueOk) return code;
    next_item_ = first_ + count + 2;
    return kValueOk;
  }

  Word parse_bare_list(Word count) {
    if (!fits(words_for(count))) return row_too_long();
    if (const Word code = take_items(first_, count); code != kValueOk) return code;
    next_item_ = first_ + count;
    return kValueOk;
  }

  Word parse_variable_list() {
    const int close = find_closing_paren(ctx_, first_ + 1, last_item_);
    if (close == 0) return fault(kValueParenMismatch);
    // The list is everything up to the first ")"; "()" gives an empty list of zero words.
    const int count = close - first_ - 1;
    if (!fits(words_for(count))) return row_too_long();
    hi_out_ = 1;
    if (const Word code = take_items(first_ + 1, count); code != kValueOk) return code;
    next_item_ = close + 1;
    return kValueOk;
  }

  // "(" then, for each column, "(" its values ")", then ")".
  Word parse_matrix(Word count) {
    Word rows = hi_in_;
    Word columns = 0;
    if (variable_) {
      const int close = find_closing_paren(ctx_, first_ + 1, last_item_);
      if (close == 0) return fault(kValueParenMismatch);
      // The first ")" closes the first column. For "(" at 1, "(" at 2, values 3 to 5 and ")" at 6,
      // column_values is 6-1-2 = 3 rows.
      const int column_values = close - first_ - 2;
      if (column_values <= 0) return fault(kValueWrongLength);
      if (rows == 0) {
        rows = column_values;
      } else if (rows != column_values) {
        return fault(kValueWrongLength);
      }
      // Each column spans rows+2 items, so the loop steps over column openings until one item is
      // the outer ")". With 3 rows the columns open at items 2, 7, 12 and so on.
      for (int item = first_ + 1; !is_char_item(ctx_, item, ')'); item += rows + 2) {
        if (item > last_item_) return fault(kValueParenMismatch);
        ++columns;
      }
      if (!fits(words_for(static_cast<long long>(rows) * columns))) return row_too_long();
      hi_out_ = rows;
    } else {
      // A fixed matrix takes its rows from HI and its columns from COUNT/ROWS: COUNT 6 and HI 3
      // give 2 columns, and any remainder is ignored.
      if (rows <= 0 || count / rows <= 0) return fault(kValueWrongLength);
      columns = count / rows;
      if (!fits(words_for(static_cast<long long>(rows) * columns))) return row_too_long();
    }
    int item = first_ + 1;
    // Both forms are validated column by column here, and elements are taken in that column order,
    // which is also their stored order.
    for (Word column = 1; column <= columns; ++column) {
      if (!is_char_item(ctx_, item, '(')) return fault(kValueParenMismatch);
      if (const Word code = take_items(item + 1, rows); code != kValueOk) return code;
      if (!is_char_item(ctx_, item + rows + 1, ')')) return fault(kValueParenMismatch);
      item += rows + 2;
    }
    if (!is_char_item(ctx_, item, ')')) return fault(kValueParenMismatch);
    next_item_ = item + 1;
    return kValueOk;
  }

  void store_numbers() {
    Word stored = 0;
    for (int k = 0; k < items_.count; ++k) {
      const int item = items_.item[k];
      if (element_ == kTypeInteger) {
        value_[stored++] = LXIREC(ctx_.lexer, item);
      } else {
        value_[stored++] = std::bit_cast<Word>(RXREC(ctx_.lexer, item));
        // A DOUBLE element is stored as the single followed by a zero word.
        if (doubled_) value_[stored++] = 0;
      }
    }
    words_out_ = stored;
  }

  Context& ctx_;
  const int first_;
  const int last_item_;
  std::span<Word> value_;
  const Word words_in_;
  const Word hi_in_;
  const Word used_;
  Word shape_ = kBlankWord;
  Word element_ = kBlankWord;
  Word expected_ = kBlankWord;
  bool doubled_ = false;
  bool variable_ = false;
  ValueItems items_;
  int next_item_ = 0;
  Word words_out_ = 0;
  Word hi_out_ = 0;
};

}  // namespace

void PARVAL(Context& ctx, Word& item, std::span<Word> value, Word type, Word& words, Word& hi,
            Word used, Word& error) {
  ValueParser parser(ctx, item, value, type, words, hi, used);
  error = parser.parse();
  if (error != kValueOk) return;
  // ITEM, WORDS and HI change only on success; after a fault the caller still holds its inputs.
  item = parser.next_item();
  words = parser.words_out();
  hi = parser.hi_out();
}

}  // namespace zel
