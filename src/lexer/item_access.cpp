/*
 * Answers questions about the current record by reading the ItemTable: the types, int_values and
 * real_values arrays are indexed by item number minus one, and text items live packed in a shared
 * word buffer. For a text item, int_values holds the 1-based word where its text begins and
 * real_values holds its character count. Each accessor first checks the item number through
 * valid_item or text_item and falls back to a neutral value. EQKEYW's abbreviation rule underlies
 * LFIND and the string_view conveniences at the end.
 */
#include "lexer/item_access.h"

#include <algorithm>
#include <array>

#include "io/platform.h"
#include "lexer/lexer_records.h"

namespace zel {

namespace {

bool valid_item(const LexerState& lexer, int item) {
  return item >= 1 && item <= lexer.items.item_count;
}

bool text_item(const LexerState& lexer, int item) {
  return valid_item(lexer, item) && lexer.items.types[item - 1] == kTypeText;
}

// The character position in the text buffer where text item I starts.
int text_start(const LexerState& lexer, int item) {
  // Word W of the buffer begins at character (W - 1) * kCharsPerWord + 1, so word 1 begins at
  // character 1.
  return (lexer.items.int_values[item - 1] - 1) * kCharsPerWord + 1;
}

int text_length(const LexerState& lexer, int item) {
  // A text item keeps its character count in the real-value slot, so it is converted back to an
  // integer here.
  return static_cast<int>(lexer.items.real_values[item - 1]);
}

}  // namespace

Word LXITEM(const LexerState& lexer) {
  return lexer.items.item_count;
}

Word LXID(const LexerState& lexer, int item) {
  return valid_item(lexer, item) ? lexer.items.types[item - 1] : kBlankWord;
}

Word LXIREC(const LexerState& lexer, int item) {
  return LXID(lexer, item) == kTypeInt ? lexer.items.int_values[item - 1] : 0;
}

float RXREC(const LexerState& lexer, int item) {
  return LXID(lexer, item) == kTypeReal ? lexer.items.real_values[item - 1] : 0.0f;
}

Word LXLENC(const LexerState& lexer, int item) {
  return text_item(lexer, item) ? text_length(lexer, item) : 0;
}

Word LXLENW(const LexerState& lexer, int item) {
  if (!valid_item(lexer, item)) return 0;
  const Word type = lexer.items.types[item - 1];
  if (type == kTypeInt || type == kTypeReal) return 1;
  // Any other type, including a null item whose LXLENC is 0, gets 1 here, because (0 - 1) /
  // kCharsPerWord truncates to 0.
  return (LXLENC(lexer, item) - 1) / kCharsPerWord + 1;
}

Word LXWREC(const LexerState& lexer, int item, int word) {
  if (!text_item(lexer, item) || word < 1) return kBlankWord;
  // The product is formed in long so that a huge word number cannot overflow; words past the
  // item's characters read as blank.
  if (static_cast<long>(word - 1) * kCharsPerWord >= text_length(lexer, item)) return kBlankWord;
  const int index = lexer.items.int_values[item - 1] - 1 + (word - 1);
  // The buffer bound is still checked in case the stored start word places the index outside the
  // record's text.
  if (index < 0 || index >= kTextWordsPerRecord) return kBlankWord;
  return lexer.items.text[index];
}

Word LXCREC(const LexerState& lexer, int item, int position) {
  if (!text_item(lexer, item) || position < 1 || position > text_length(lexer, item)) {
    return char_word(' ');
  }
  return GETT(lexer.items.text, text_start(lexer, item) + position - 1);
}

void LXSREC(const LexerState& lexer, int item, int istart, int nchar, std::span<Word> text,
            int ipos) {
  if (nchar <= 0) return;
  int copied = 0;
  if (text_item(lexer, item) && istart >= 1 && ipos >= 1 && istart <= text_length(lexer, item)) {
    // Copying stops at the item's last character: with length 5, istart 4 and nchar 8, two
    // characters are copied and six blanks follow.
    copied = std::min(nchar, text_length(lexer, item) - istart + 1);
    STRMOV(lexer.items.text, text_start(lexer, item) + istart - 1, copied, text, ipos);
  }
  // When the item is not text or istart lies outside it, copied stays 0 and all nchar positions
  // become blanks.
  FILCH(text, ipos + copied, nchar - copied, char_word(' '));
}

bool EQKEYW(const LexerState& lexer, int item, const Name8& key, int nk) {
  if (!text_item(lexer, item)) return false;
  const int length = text_length(lexer, item);
  // The item needs at least 3 characters, or nk when the keyword is shorter, and at most nk. With
  // "LIST" and nk 4, "LIS" and "LIST" match, while "LI" and "LISTS" do not.
  const int shortest = std::min(3, nk);
  if (length < shortest || length > nk) return false;
  const std::span<const Word> key_text(key.w);
  const int start = text_start(lexer, item);
  // Only the first 8 characters are compared, because a Name8 key holds no more.
  for (int position = 1; position <= std::min(length, 8); ++position) {
    if (char_at(lexer.items.text, start + position - 1) != char_at(key_text, position))
      return false;
  }
  return true;
}

int LFIND(const LexerState& lexer, int start, int n, const Name8& key, int nk) {
  // The end is computed in long so that start + n - 1 cannot overflow, and it is clipped to the
  // item count; a start below 1 is raised to 1.
  const long last = std::min<long>(static_cast<long>(start) + n - 1, lexer.items.item_count);
  for (long item = std::max(start, 1); item <= last; ++item) {
    if (EQKEYW(lexer, static_cast<int>(item), key, nk)) return static_cast<int>(item);
  }
  return 0;
}

Name8 item_name8(const LexerState& lexer, int item) {
  Name8 name;
  // Because LXSREC pads, an item shorter than 8 characters or a non-text item still fills the
  // whole Name8 with blanks.
  LXSREC(lexer, item, 1, 8, name.w, 1);
  return name;
}

bool item_is_text(const LexerState& lexer, int item) {
  return LXID(lexer, item) == kTypeText;
}

bool item_is_int(const LexerState& lexer, int item) {
  return LXID(lexer, item) == kTypeInt;
}

bool item_is_real(const LexerState& lexer, int item) {
  return LXID(lexer, item) == kTypeReal;
}

bool keyword_at(const LexerState& lexer, int item, std::string_view keyword, int full_length) {
  return EQKEYW(lexer, item, make_name8(keyword), full_length);
}

bool is_keyword(const LexerState& lexer, int item, std::string_view keyword) {
  return keyword_at(lexer, item, keyword, static_cast<int>(keyword.size()));
}

int find_keyword(const LexerState& lexer, int first, int last, std::string_view keyword) {
  if (first > last) return 0;
  return LFIND(lexer, first, last - first + 1, make_name8(keyword),
               static_cast<int>(keyword.size()));
}

bool is_mark(const LexerState& lexer, int item, char mark) {
  return item >= 1 && item <= LXITEM(lexer) && item_is_text(lexer, item) &&
         LXLENC(lexer, item) == 1 && char_of(LXCREC(lexer, item, 1)) == mark;
}

bool text_item_of_length(const LexerState& lexer, int item, Word first, Word last) {
  if (LXID(lexer, item) != kTypeText) return false;
  const Word chars = LXLENC(lexer, item);
  return chars >= first && chars <= last;
}

bool item_is_alphanumeric(const LexerState& lexer, int item, Word last) {
  if (LXID(lexer, item) != kTypeText) return false;
  // Only min(length, last) characters are examined, so an empty text item passes.
  const Word chars = std::min(LXLENC(lexer, item), last);
  for (Word position = 1; position <= chars; ++position) {
    const char c = char_of(LXCREC(lexer, item, position));
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

bool alphanumeric_item_of_length(const LexerState& lexer, int item, Word first, Word last) {
  // The length test runs first, so the item holds at most LAST characters and the alphanumeric
  // check covers all of them.
  return text_item_of_length(lexer, item, first, last) && item_is_alphanumeric(lexer, item, last);
}

}  // namespace zel
