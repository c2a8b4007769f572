/*
 * Appends items to the current record of the ItemTable and moves whole records between its current
 * and previous halves. Text items are packed into the text buffer from next_free_char, which stays
 * on the first character of a word after every operation here. Each text item keeps its start word
 * as its integer value and its length as its real value, rather than any pointer. LXSTOR and
 * extend_last_text check the item and character limits before writing, so a refused store leaves
 * the table unchanged. The previous half is what TextSource::kPreviousRecord reads and what
 * copy_previous_to_current restores.
 */
#include "lexer/item_store.h"

#include <algorithm>
#include <string>

#include "io/platform.h"
#include "lexer/lexer_records.h"

namespace zel {

namespace {

// The text of LINE_CHARS with each pair of quotes taken as one quote.
std::string collapse_doubled_quotes(const LexerState& lexer, std::string_view line_chars) {
  const Word quote = lexer.constants.quote;
  std::string text;
  text.reserve(line_chars.size());
  // Example with the quote '"': the characters a""b give a"b, and three quotes in a row give two,
  // because only the first pair is merged and the scan goes on after it.
  for (std::size_t pos = 0; pos < line_chars.size(); ++pos) {
    text.push_back(line_chars[pos]);
    if (char_word(line_chars[pos]) == quote && pos + 1 < line_chars.size() &&
        char_word(line_chars[pos + 1]) == quote) {
      ++pos;
    }
  }
  return text;
}

bool holds_quote(const LexerState& lexer, std::string_view line_chars) {
  // When the quote is switched off with kCharOff, no character maps back to that word, so the test
  // fails and the text is stored as it stands.
  const char quote = char_of(lexer.constants.quote);
  return char_word(quote) == lexer.constants.quote &&
         line_chars.find(quote) != std::string_view::npos;
}

std::string record_text(std::span<const Word> buffer, int first, int length) {
  std::string text;
  // A negative length gives an empty text rather than a huge reservation.
  text.reserve(static_cast<std::size_t>(std::max(length, 0)));
  for (int k = 0; k < length; ++k) text.push_back(char_at(buffer, first + k));
  return text;
}

int first_char_of_word(int word_index) {
  // With four characters to a word, word 3 starts at character (3-1)*4+1 = 9.
  return (word_index - 1) * kCharsPerWord + 1;
}

// Writes TEXT at character START of the current text buffer, blank-pads its
// last word and moves the next free character past it.
void place_text(ItemTable& items, int start, std::string_view text) {
  const std::span<Word> buffer(items.text);
  put_text(buffer, start, text);
  int pos = start + static_cast<int>(text.size());
  // Example: START 1 with a 5-character text leaves POS 6, so padding is 3 and the next free
  // character is 9; a 4-character text gives padding 0 and next free character 5.
  const int padding = (kCharsPerWord - (pos - 1) % kCharsPerWord) % kCharsPerWord;
  FILCH(buffer, pos, padding, kBlankWord);
  items.next_free_char = pos + padding;
}

bool text_fits(int start, std::size_t length) {
  // Computed in long so a large length cannot overflow; the text's last character, START-1+LENGTH,
  // must not pass character 1160.
  return static_cast<long>(start) - 1 + static_cast<long>(length) <= kTextCharsPerRecord;
}

}  // namespace

Word LXSTOR(LexerState& lexer, TextSource source, int first, int length,
            std::string_view line_chars, Word type, Word ivalue, float rvalue) {
  ItemTable& items = lexer.items;
  // Checked before anything is written, so a full record is left as it was.
  if (items.item_count >= kMaxItems) return kFaultTooManyItems;
  const int index = items.item_count;
  if (type != kTypeText) {
    items.types[index] = type;
    items.int_values[index] = type == kTypeReal ? 0 : ivalue;
    items.real_values[index] = rvalue;
    items.item_count = index + 1;
    return 0;
  }
  // A text from the line without quotes in it is stored as it stands.
  std::string made;
  std::string_view text;
  switch (source) {
    case TextSource::kLine:
      if (holds_quote(lexer, line_chars)) {
        made = collapse_doubled_quotes(lexer, line_chars);
        text = made;
      } else {
        text = line_chars;
      }
      break;
    case TextSource::kPreviousRecord:
      made = record_text(items.previous_text, first, length);
      text = made;
      break;
    case TextSource::kCurrentRecord:
      made = record_text(items.text, first, length);
      text = made;
      break;
  }
  const int start = items.next_free_char;
  if (!text_fits(start, text.size())) return kFaultTooMuchText;
  items.types[index] = kTypeText;
  // The start word follows from the character: START 9 gives word (9-1)/4+1 = 3.
  items.int_values[index] = (start - 1) / kCharsPerWord + 1;
  items.real_values[index] = static_cast<float>(text.size());
  place_text(items, start, text);
  items.item_count = index + 1;
  return 0;
}

Word extend_last_text(LexerState& lexer, std::string_view line_chars) {
  ItemTable& items = lexer.items;
  // Without a text item to extend, the call does nothing and reports success.
  if (items.item_count == 0 || items.types[items.item_count - 1] != kTypeText) return 0;
  const int index = items.item_count - 1;
  const int length = static_cast<int>(items.real_values[index]);
  // END is the character just after the stored text, so the new characters overwrite its blank
  // padding. Example: a 5-character text in word 1 ends at 6; appending 2 characters fills 6 and
  // 7, pads 8 and moves the next free character to 9.
  const int end = first_char_of_word(items.int_values[index]) + length;
  const std::string more = collapse_doubled_quotes(lexer, line_chars);
  if (!text_fits(end, more.size())) return kFaultTooMuchText;
  place_text(items, end, more);
  items.real_values[index] = static_cast<float>(length + static_cast<int>(more.size()));
  return 0;
}

void save_current_as_previous(LexerState& lexer) {
  ItemTable& items = lexer.items;
  const auto count = static_cast<std::size_t>(std::clamp<Word>(items.item_count, 0, kMaxItems));
  // Rounds the used characters up to whole words: next free character 9 gives (8+3)/4 = 2 words.
  // Clamping keeps both copies inside the arrays; entries past them keep their earlier content.
  const auto words = static_cast<std::size_t>(
      std::clamp<Word>((items.next_free_char - 1 + 3) / kCharsPerWord, 0, kTextWordsPerRecord));
  std::copy_n(items.types.begin(), count, items.previous_types.begin());
  std::copy_n(items.int_values.begin(), count, items.previous_int_values.begin());
  std::copy_n(items.real_values.begin(), count, items.previous_real_values.begin());
  std::copy_n(items.text.begin(), words, items.previous_text.begin());
  items.previous_item_count = static_cast<Word>(count);
  // The current record starts empty, with its text from character 1.
  items.item_count = 0;
  items.next_free_char = 1;
}

void copy_previous_to_current(LexerState& lexer) {
  ItemTable& items = lexer.items;
  const auto count = static_cast<std::size_t>(items.previous_item_count);
  // Whole arrays are copied, but only the first COUNT items are live.
  items.types = items.previous_types;
  items.int_values = items.previous_int_values;
  items.real_values = items.previous_real_values;
  items.text = items.previous_text;
  items.item_count = static_cast<Word>(count);
  // The next free character is past the last text of the copied record.
  Word next_free = 1;
  for (std::size_t index = 0; index < count; ++index) {
    if (items.types[index] != kTypeText) continue;
    const Word length = static_cast<Word>(items.real_values[index]);
    // END_WORD is the word after the text's last word: a 5-character text at word 2 fills words 2
    // and 3, so END_WORD is 4 and the next free character 13. An empty text gives its own start
    // word.
    const Word end_word = items.int_values[index] + (length + 3) / kCharsPerWord;
    next_free = std::max(next_free, (end_word - 1) * kCharsPerWord + 1);
  }
  // A record with no text items leaves this at 1.
  items.next_free_char = next_free;
}

void make_end_of_file_record(LexerState& lexer) {
  ItemTable& items = lexer.items;
  // Only the current record changes; the previous record keeps what it held.
  items.item_count = 1;
  items.next_free_char = 1;
  items.types[0] = kTypeEof;
  items.int_values[0] = 0;
  items.real_values[0] = 0.0f;
}

}  // namespace zel
