// The records of the command input lexer: the items of the current and the
// previous input record, the lexer's constants and changeable special
// characters, the state of the item being scanned and of the current input
// line, the prompts and the pending generated records.
//
// Type words of items: "TEXT", "INT ", "REAL", "-0- " (null), "EOF ", and the
// generation options "*N  ", "**  ", "*=N ", "*+N ".
#pragma once

#include <array>
#include <string>

#include "ground/packed_text.h"

namespace zel {

inline constexpr int kMaxItems = 100;
inline constexpr int kTextWordsPerRecord = 290;
inline constexpr int kTextCharsPerRecord = 1160;
inline constexpr int kLineLength = 80;

inline constexpr Word kTypeText = make_word("TEXT");
inline constexpr Word kTypeInt = make_word("INT ");
inline constexpr Word kTypeReal = make_word("REAL");
inline constexpr Word kTypeNull = make_word("-0- ");
inline constexpr Word kTypeEof = make_word("EOF ");
inline constexpr Word kTypeCopyN = make_word("*N  ");
inline constexpr Word kTypeCopyAll = make_word("**  ");
inline constexpr Word kTypeRepeat = make_word("*=N ");
inline constexpr Word kTypeGenerate = make_word("*+N ");

// A special character set to this word is switched off: no CharWord equals
// it, because a CharWord holds blanks in its last three positions.
inline constexpr Word kCharOff = make_word("-0-");

// The items of the current record (and of the previous one). Item i is at
// index i-1 of the arrays. A text item's integer value is the 1-based word
// index in the text buffer where its text starts; its real value is its
// length in characters.
struct ItemTable {
  Word item_count = 0;
  Word previous_item_count = 0;
  std::array<Word, kTextWordsPerRecord> text{};
  std::array<Word, kTextWordsPerRecord> previous_text{};
  std::array<Word, kMaxItems> types{};
  std::array<Word, kMaxItems> int_values{};
  std::array<float, kMaxItems> real_values{};
  std::array<Word, kMaxItems> previous_types{};
  std::array<Word, kMaxItems> previous_int_values{};
  std::array<float, kMaxItems> previous_real_values{};
  Word next_free_char = 1;
  Word input_unit = 5;
  Word message_unit = 6;
  bool echo = true;
  bool end_of_file = false;
};

// Constants and the changeable special characters of the lexer, each held as
// a CharWord. The separators, the continuation mark, the quote, the blank and
// the plus sign of numbers may be changed (or switched off with kCharOff).
struct LexerConstants {
  std::array<Word, 10> digits{};
  Word minus = char_word('-');
  Word plus = char_word('+');  // the plus sign of numbers
  Word decimal_point = char_word('.');
  Word dollar = char_word('$');     // record separator
  Word semicolon = char_word(';');  // record separator
  Word continuation = char_word('+');
  Word asterisk = char_word('*');
  Word left_paren = char_word('(');
  Word right_paren = char_word(')');
  Word quote = char_word('"');
  Word blank = char_word(' ');
  Word equals = char_word('=');
  Word comma = char_word(',');
  Word letter_e = char_word('E');
  Word slash = char_word('/');
  Word max_text_words = kTextWordsPerRecord;
  Word max_items = kMaxItems;
  Word max_text_chars = kTextCharsPerRecord;
  Word chars_per_word = kCharsPerWord;
};

// What is left open at the end of a line: a quoted text, or a comment that
// ends at ")" or at "/".
enum class OpenKind : Word { kNone = 0, kQuote = 1, kCommentParen = 2, kCommentSlash = 3 };

// The item found by LXNEXI. first == 0: no further item on the line.
struct ItemScanState {
  Word first = 0;
  Word last = 0;
  Word type = kBlankWord;
  Word int_value = 0;  // or N of a generation option
  float real_value = 0.0f;
  // Open state at the end of the item (a quoted text running on).
  OpenKind open = OpenKind::kNone;
  // The item continues a quoted text left open on the previous line.
  bool continues_open_text = false;
  // The item is a quoted text (its doubled quotes stand for one).
  bool quoted = false;
  // A comma was met with no item since: a second one makes a null item.
  bool comma_pending = false;
  // The increment of "*=N": type kTypeNull (none), kTypeInt or kTypeReal.
  Word increment_int = 0;
  float increment_real = 0.0f;
  Word increment_type = kTypeNull;
};

// The current input line: up to 80 characters (position p at chars[p-1]),
// its length, the characters already used by earlier records, and the line
// counter.
struct InputLine {
  std::array<char, kLineLength> chars{};
  Word length = 0;
  Word used = 0;
  Word line_number = 0;
};

// The current and previous prompt (2 characters each).
struct PromptState {
  std::array<char, 2> current{'R', '>'};
  std::array<char, 2> previous{' ', ' '};
  bool has_previous = false;
};

// The generation options of a "*+N" record: the increments of every item of
// the previous record, and the generated records still to be returned.
struct GenerationState {
  Word pending = 0;
  std::array<Word, kMaxItems> int_increments{};
  std::array<float, kMaxItems> real_increments{};
  // While a generation record is being read: how many records it asks for,
  // the next previous-record item to receive an increment, the increments
  // seen so far and the last increment given.
  Word records = 0;
  Word next_item = 1;
  Word increments_seen = 0;
  Word last_int = 0;
  float last_real = 0.0f;
};

// The whole state of the lexer: every lexer routine takes this record (and
// the platform where it reads lines or writes messages).
struct LexerState {
  ItemTable items;
  LexerConstants constants;
  ItemScanState item_scan;
  InputLine input_line;
  PromptState prompts;
  GenerationState generation;
  // Work space of the line reader: the raw line as read, kept between lines
  // so that reading a line allocates nothing once it has grown.
  std::string raw_line;
};

}  // namespace zel
