// Packed text: every text of the system (input lines, names, stored values,
// report lines) is an array of Words holding four characters each, the first
// character in the lowest byte, blank-padded. Positions are 1-based.
//
// These are leaf operations: no state, no calls into other modules.
// Every routine is bounds-safe: a position outside the span is ignored on
// store and reads as a blank, so no caller can write or read outside its array.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zel {

using Word = std::int32_t;

inline constexpr int kCharsPerWord = 4;
inline constexpr Word kBlankWord = 0x20202020;
// A PackedPair holds HI * 100000 + LO.
inline constexpr Word kPackedPairRadix = 100000;

// A Name8: eight characters in two words, blank-padded.
struct Name8 {
  Word w[2] = {kBlankWord, kBlankWord};
  friend bool operator==(const Name8&, const Name8&) = default;
};

// Number of words that N characters occupy.
constexpr int words_for_chars(int nchars) {
  return (nchars + 3) / 4;
}

// CharWord: one character in the lowest byte, blanks in the other three.
constexpr Word char_word(char c) {
  return static_cast<Word>(static_cast<std::uint32_t>(static_cast<unsigned char>(c)) | 0x20202000u);
}
constexpr char char_of(Word char_word_value) {
  return static_cast<char>(static_cast<std::uint32_t>(char_word_value) & 0xFFu);
}

// Character I (1-based) of a packed text; blank outside the text.
char char_at(std::span<const Word> text, int position);
// Stores C at position I; ignored outside the text.
void set_char_at(std::span<Word> text, int position, char c);

// GETT: C = character I of STRING as a CharWord.
Word GETT(std::span<const Word> string, int position);
// PUTT: character I of STRING = first character of C; only that byte changes.
void PUTT(std::span<Word> string, int position, Word c);
// The characters at POSITION .. POSITION+COUNT-1 as they lie in memory, when
// that is their order (a little-endian host) and all of them lie within
// TEXT; false otherwise, and the caller goes character by character.
bool packed_chars(std::span<const Word> text, int position, int count, std::string_view& chars);

// The characters of CHARS at POSITION, POSITION+1, ... (those beyond TEXT
// are dropped, like any store outside it).
void put_text(std::span<Word> text, int position, std::string_view chars);

// STRMOV: copies NUM characters forward, one at a time (overlap reads copied ones).
void STRMOV(std::span<const Word> from, int ifrom, int num, std::span<Word> to, int ito);
// STRMOV within one array (the forward overlapping copy is observable here).
void STRMOV(std::span<Word> text, int ifrom, int num, int ito);
// FILCH: positions IPOS..IPOS+NUM-1 = first character of C.
void FILCH(std::span<Word> string, int ipos, int num, Word c);
// EQ / NE: two Name8s compared as 8 bytes, no case folding.
bool EQ(const Name8& a, const Name8& b);
bool NE(const Name8& a, const Name8& b);
// ITOH / HTOI: split and join a PackedPair.
void ITOH(Word& hi, Word& lo, Word packed);
void HTOI(Word hi, Word lo, Word& packed);
// ITOC: VALUE right-aligned in START..START+WIDTH-1; ERR 1 (field blank) when
// it does not fit (at most 9 digits, 8 when negative).
void ITOC(std::span<Word> text, int start, int width, Word value, Word& err);

// Conversions between host strings and packed text.
// Packs S into WORDS words, blank-padded (S is cut to fit).
void pack_text(std::string_view s, std::span<Word> out);
// The first NCHARS characters of a packed text.
std::string unpack_text(std::span<const Word> text, int nchars);
// A Name8 from a string: first 8 characters, blank-padded.
Name8 make_name8(std::string_view s);
// The 8 characters of a Name8 (with trailing blanks).
std::string name8_text(const Name8& name);
// The Name8 text without trailing blanks.
std::string name8_trimmed(const Name8& name);
// A single Word holding up to 4 characters, blank-padded ("INT ", "-0- ").
constexpr Word make_word(std::string_view s) {
  std::uint32_t w = 0;
  for (int i = 0; i < 4; ++i) {
    const unsigned char c = i < static_cast<int>(s.size()) ? static_cast<unsigned char>(s[i]) : ' ';
    w |= static_cast<std::uint32_t>(c) << (8 * i);
  }
  return static_cast<Word>(w);
}
std::string word_text(Word w);
// A Name8 constant from a text of at most 8 characters.
constexpr Name8 constant_name8(std::string_view text) {
  const std::string_view head = text.substr(0, text.size() < 4 ? text.size() : 4);
  const std::string_view tail = text.size() > 4 ? text.substr(4) : std::string_view{};
  return Name8{{make_word(head), make_word(tail)}};
}

}  // namespace zel
