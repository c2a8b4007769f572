#include "ground/packed_text.h"

#include <cstdlib>

#include "ground/row_id.h"

namespace zel {

namespace {

bool position_in(std::span<const Word> text, int position) {
  return position >= 1 && static_cast<std::size_t>(position - 1) / kCharsPerWord < text.size();
}

}  // namespace

char char_at(std::span<const Word> text, int position) {
  if (!position_in(text, position)) return ' ';
  const auto word = static_cast<std::uint32_t>(text[(position - 1) / kCharsPerWord]);
  return static_cast<char>((word >> (8 * ((position - 1) % kCharsPerWord))) & 0xFFu);
}

void set_char_at(std::span<Word> text, int position, char c) {
  if (!position_in(text, position)) return;
  const int shift = 8 * ((position - 1) % kCharsPerWord);
  auto word = static_cast<std::uint32_t>(text[(position - 1) / kCharsPerWord]);
  word &= ~(0xFFu << shift);
  word |= static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << shift;
  text[(position - 1) / kCharsPerWord] = static_cast<Word>(word);
}

Word GETT(std::span<const Word> string, int position) {
  return char_word(char_at(string, position));
}

void PUTT(std::span<Word> string, int position, Word c) {
  set_char_at(string, position, char_of(c));
}

void STRMOV(std::span<const Word> from, int ifrom, int num, std::span<Word> to, int ito) {
  for (int k = 0; k < num; ++k) set_char_at(to, ito + k, char_at(from, ifrom + k));
}

void STRMOV(std::span<Word> text, int ifrom, int num, int ito) {
  for (int k = 0; k < num; ++k) set_char_at(text, ito + k, char_at(text, ifrom + k));
}

void FILCH(std::span<Word> string, int ipos, int num, Word c) {
  for (int k = 0; k < num; ++k) PUTT(string, ipos + k, c);
}

bool EQ(const Name8& a, const Name8& b) {
  return a.w[0] == b.w[0] && a.w[1] == b.w[1];
}
bool NE(const Name8& a, const Name8& b) {
  return !EQ(a, b);
}

void ITOH(Word& hi, Word& lo, Word packed) {
  hi = packed_hi(packed);
  lo = packed_lo(packed);
}

void HTOI(Word hi, Word lo, Word& packed) {
  // An out-of-range pair wraps predictably instead of being undefined; no
  // caller stores one.
  packed = make_packed_pair(hi, lo);
}

void ITOC(std::span<Word> text, int start, int width, Word value, Word& err) {
  for (int k = 0; k < width; ++k) set_char_at(text, start + k, ' ');
  int digits_allowed = width < 9 ? width : 9;
  if (value < 0) --digits_allowed;
  std::int64_t magnitude = value < 0 ? -static_cast<std::int64_t>(value) : value;
  std::int64_t limit = 1;
  for (int k = 0; k < digits_allowed; ++k) limit *= 10;
  if (digits_allowed <= 0 || magnitude >= limit) {
    err = 1;
    return;
  }
  err = 0;
  int position = start + width - 1;
  do {
    set_char_at(text, position--, static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude > 0);
  if (value < 0) set_char_at(text, position, '-');
}

void pack_text(std::string_view s, std::span<Word> out) {
  for (std::size_t k = 0; k < out.size() * kCharsPerWord; ++k) {
    set_char_at(out, static_cast<int>(k) + 1, k < s.size() ? s[k] : ' ');
  }
}

std::string unpack_text(std::span<const Word> text, int nchars) {
  std::string s;
  s.reserve(nchars > 0 ? nchars : 0);
  for (int k = 1; k <= nchars; ++k) s.push_back(char_at(text, k));
  return s;
}

Name8 make_name8(std::string_view s) {
  Name8 name;
  pack_text(s, name.w);
  return name;
}

std::string name8_text(const Name8& name) {
  return unpack_text(name.w, 8);
}

std::string name8_trimmed(const Name8& name) {
  std::string s = name8_text(name);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string word_text(Word w) {
  const Word one[1] = {w};
  return unpack_text(one, 4);
}

}  // namespace zel
