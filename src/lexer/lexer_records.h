// The records of the command input lexer: the items of the current and the
// previous input record, the lexer's constants and options, the state of the
// item being scanned and of the current input line, the prompts and the
// pending generated records.
//
// Type words of items: "TEXT", "INT ", "REAL", "-0- " (null), "EOF ", and the
// generation options "*N  ", "**  ", "*=N ", "*+N ".
#pragma once

#include <array>

#include "lexer/packed_text.h"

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

// Constants and the changeable special characters of the lexer.
struct LexerConstants {};

// The item being scanned by LXNEXI.
struct ItemScanState {};

// The current input line: up to 80 characters, the part already used by
// earlier records, and the line counter.
struct InputLine {};

// The current and previous prompt (2 characters each).
struct PromptState {};

// Generated records still to be returned (the *+N option).
struct GenerationState {};

}  // namespace zel
