/*
 * Reads and writes characters of packed text by 1-based position, four to a 32-bit Word, with
 * character 1 in the lowest byte. Every routine checks positions against its span. On a
 * little-endian host, a run that lies wholly within the span is handled as plain bytes with
 * memcpy, memset or memmove. Otherwise each character goes through char_at and set_char_at, which
 * shift and mask one byte of its word. The same code converts to and from host strings, splits
 * PackedPairs and formats integers for ITOC.
 */
#include "ground/packed_text.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "ground/row_id.h"

namespace zel {

namespace {

bool position_in(std::span<const Word> text, int position) {
  // Position 5 is the first character of word index 1, since (5-1)/4 = 1, so it is in range only
  // when the span has at least two words.
  return position >= 1 && static_cast<std::size_t>(position - 1) / kCharsPerWord < text.size();
}

// On a little-endian host character K of packed text is byte K-1 of its
// words: whole runs of characters can be copied, filled and compared as
// bytes. Elsewhere every routine goes character by character.
constexpr bool kCharsInMemoryOrder = std::endian::native == std::endian::little;

// Whether POSITION .. POSITION+COUNT-1 (COUNT >= 1) all lie within TEXT.
bool run_in(std::span<const Word> text, std::int64_t position, std::int64_t count) {
  // Taken as 64-bit so that position - 1 + count cannot overflow for int arguments. A COUNT below
  // 1 gives false, so callers fall back to character loops that then do nothing.
  return count >= 1 && position >= 1 &&
         position - 1 + count <= static_cast<std::int64_t>(text.size()) * kCharsPerWord;
}

// The bytes of the run POSITION.. of COUNT characters, or nullptr when the
// run cannot be taken as bytes.
unsigned char* run_bytes(std::span<Word> text, std::int64_t position, std::int64_t count) {
  // The cast relies on character K being byte K-1 of the array, which holds only on a
  // little-endian host.
  if (!kCharsInMemoryOrder || !run_in(text, position, count)) return nullptr;
  return reinterpret_cast<unsigned char*>(text.data()) + (position - 1);
}

const unsigned char* run_bytes(std::span<const Word> text, std::int64_t position,
                               std::int64_t count) {
  if (!kCharsInMemoryOrder || !run_in(text, position, count)) return nullptr;
  return reinterpret_cast<const unsigned char*>(text.data()) + (position - 1);
}

// Positions START .. START+N-1 = CHARS.
void put_chars(std::span<Word> text, int start, const char* chars, int n) {
  // A run partly outside TEXT is not clipped as bytes; it goes character by character, and
  // set_char_at drops the positions past the end.
  if (unsigned char* bytes = run_bytes(text, start, n)) {
    std::memcpy(bytes, chars, static_cast<std::size_t>(n));
    return;
  }
  for (int k = 0; k < n; ++k) set_char_at(text, start + k, chars[k]);
}

// Positions START .. START+N-1 = C.
void fill_chars(std::span<Word> text, int start, int n, char c) {
  if (unsigned char* bytes = run_bytes(text, start, n)) {
    std::memset(bytes, static_cast<unsigned char>(c), static_cast<std::size_t>(n));
    return;
  }
  for (int k = 0; k < n; ++k) set_char_at(text, start + k, c);
}

}  // namespace

bool packed_chars(std::span<const Word> text, int position, int count, std::string_view& chars) {
  // On a little-endian host an empty run succeeds at any position; elsewhere a count of 0 fails,
  // as run_bytes does for any count below 1.
  if (count == 0 && kCharsInMemoryOrder) {
    chars = {};
    return true;
  }
  const unsigned char* bytes = run_bytes(text, position, count);
  if (bytes == nullptr) return false;
  chars = std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count));
  return true;
}

void put_text(std::span<Word> text, int position, std::string_view chars) {
  put_chars(text, position, chars.data(), static_cast<int>(chars.size()));
}

char char_at(std::span<const Word> text, int position) {
  if (!position_in(text, position)) return ' ';
  const auto word = static_cast<std::uint32_t>(text[(position - 1) / kCharsPerWord]);
  // Shifts right by 8 bits for each place within the word: position 6 is byte 1 of word index 1, a
  // shift of 8.
  return static_cast<char>((word >> (8 * ((position - 1) % kCharsPerWord))) & 0xFFu);
}

void set_char_at(std::span<Word> text, int position, char c) {
  if (!position_in(text, position)) return;
  const int shift = 8 * ((position - 1) % kCharsPerWord);
  auto word = static_cast<std::uint32_t>(text[(position - 1) / kCharsPerWord]);
  // Clears only that byte and ORs in C, leaving the word's other three characters as they were.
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
  const unsigned char* source = run_bytes(from, ifrom, num);
  unsigned char* target = run_bytes(to, ito, num);
  // A forward copy one character at a time is a memmove unless the target
  // starts inside the source behind its first character.
  if (source != nullptr && target != nullptr && (target <= source || target >= source + num)) {
    std::memmove(target, source, static_cast<std::size_t>(num));
    return;
  }
  for (int k = 0; k < num; ++k) set_char_at(to, ito + k, char_at(from, ifrom + k));
}

void STRMOV(std::span<Word> text, int ifrom, int num, int ito) {
  STRMOV(std::span<const Word>(text), ifrom, num, text, ito);
}

void FILCH(std::span<Word> string, int ipos, int num, Word c) {
  fill_chars(string, ipos, num, char_of(c));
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
  fill_chars(text, start, width, ' ');
  static constexpr std::uint32_t kLimits[] = {1,      10,      100,      1000,      10000,
                                              100000, 1000000, 10000000, 100000000, 1000000000};
  // A field wider than 9 still takes at most nine digits, and a minus sign uses up one of them.
  int digits_allowed = width < 9 ? width : 9;
  if (value < 0) --digits_allowed;
  // |VALUE| fits 32 unsigned bits, even for the most negative Word.
  std::uint32_t magnitude =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  // kLimits[d] is 10 to the power d, the first value that needs d+1 digits. Width 3 with -100
  // leaves 2 digits, and 100 >= 100, so ERR is 1 and the field stays blank.
  if (digits_allowed <= 0 || magnitude >= kLimits[digits_allowed]) {
    err = 1;
    return;
  }
  err = 0;
  // The digits from the right, then the sign, right-aligned in the field.
  char chars[12];
  int first = static_cast<int>(sizeof chars);
  do {
    chars[--first] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  if (value < 0) chars[--first] = '-';
  const int count = static_cast<int>(sizeof chars) - first;
  // Right-aligned: -42 in a width of 5 starting at 1 fills positions 3..5, after two blanks.
  put_chars(text, start + width - count, chars + first, count);
}

void pack_text(std::string_view s, std::span<Word> out) {
  const std::size_t capacity = out.size() * kCharsPerWord;
  if (kCharsInMemoryOrder) {
    // A longer S is cut at the end of OUT; the rest of OUT beyond the copied characters is
    // blanked.
    const std::size_t taken = std::min(s.size(), capacity);
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    if (taken > 0) std::memcpy(bytes, s.data(), taken);
    if (capacity > taken) std::memset(bytes + taken, ' ', capacity - taken);
    return;
  }
  for (std::size_t k = 0; k < capacity; ++k) {
    set_char_at(out, static_cast<int>(k) + 1, k < s.size() ? s[k] : ' ');
  }
}

std::string unpack_text(std::span<const Word> text, int nchars) {
  // An NCHARS of zero or less gives an empty string. The byte view is tried first, and the
  // character loop reads blanks for positions past the end of TEXT.
  if (std::string_view chars; nchars > 0 && packed_chars(text, 1, nchars, chars)) {
    return std::string(chars);
  }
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
  // The word is copied into a one-element array so that span-based unpacking can read it.
  const Word one[1] = {w};
  return unpack_text(one, 4);
}

}  // namespace zel
