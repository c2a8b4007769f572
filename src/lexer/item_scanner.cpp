#include "lexer/item_scanner.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "io/platform.h"
#include "lexer/lexer_records.h"

namespace zel {

namespace {

bool is(Word special, char c) {
  return char_word(c) == special;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

enum class TokenKind { kEnd, kComma, kSeparator, kWord, kSingle, kQuoted, kComment };

struct Token {
  TokenKind kind = TokenKind::kEnd;
  int first = 0;  // the item's characters (for a quoted text, without its quotes)
  int last = 0;
  int next = 0;  // where the following token starts
  OpenKind open_after = OpenKind::kNone;
};

// Reads a quoted text from START (just after the opening quote, or the start
// of a line that continues one). Two quotes in a row stand for one.
Token scan_quoted(const LexerConstants& k, const InputLine& line, int start, int n) {
  Token token{TokenKind::kQuoted, start, n, n + 1, OpenKind::kQuote};
  int pos = start;
  while (pos <= n) {
    if (is(k.quote, line.chars[pos - 1])) {
      if (pos < n && is(k.quote, line.chars[pos])) {
        pos += 2;
        continue;
      }
      token.last = pos - 1;
      token.next = pos + 1;
      token.open_after = OpenKind::kNone;
      return token;
    }
    ++pos;
  }
  return token;
}

Token scan_comment(const InputLine& line, int start, int n, OpenKind kind) {
  const char close = kind == OpenKind::kCommentParen ? ')' : '/';
  for (int pos = start; pos <= n; ++pos) {
    if (line.chars[pos - 1] == close) return {TokenKind::kComment, 0, 0, pos + 1, OpenKind::kNone};
  }
  return {TokenKind::kComment, 0, 0, n + 1, kind};
}

// The characters that end a word, gathered once for a token: a special
// character switched off (no CharWord of any character) ends nothing.
class WordEnds {
 public:
  explicit WordEnds(const LexerConstants& k)
      : blank_(of(k.blank)),
        comma_(of(k.comma)),
        dollar_(of(k.dollar)),
        semicolon_(of(k.semicolon)) {}

  bool ends_word(char c) const {
    const int u = static_cast<unsigned char>(c);
    return u == blank_ || u == comma_ || c == '(' || c == ')' || u == dollar_ || u == semicolon_;
  }

 private:
  static int of(Word special) {
    const char c = char_of(special);
    return char_word(c) == special ? static_cast<unsigned char>(c) : -1;
  }

  int blank_;
  int comma_;
  int dollar_;
  int semicolon_;
};

// The next token of LINE (positions POS..N) when OPEN is what is open at POS.
Token next_token(const LexerConstants& k, const InputLine& line, int pos, int n, OpenKind open) {
  if (pos > n) return {TokenKind::kEnd, 0, 0, n + 1, open};
  if (open == OpenKind::kQuote) return scan_quoted(k, line, pos, n);
  if (open != OpenKind::kNone) return scan_comment(line, pos, n, open);
  while (pos <= n && is(k.blank, line.chars[pos - 1])) ++pos;
  if (pos > n) return {TokenKind::kEnd, 0, 0, n + 1, OpenKind::kNone};
  const char c = line.chars[pos - 1];
  if (is(k.comma, c)) return {TokenKind::kComma, pos, pos, pos + 1, OpenKind::kNone};
  if (is(k.dollar, c) || is(k.semicolon, c)) {
    return {TokenKind::kSeparator, pos, pos, pos + 1, OpenKind::kNone};
  }
  if (c == '=' || c == '(' || c == ')') {
    return {TokenKind::kSingle, pos, pos, pos + 1, OpenKind::kNone};
  }
  if (c == '*' && pos < n) {
    const char after = line.chars[pos];
    if (after == '(') return scan_comment(line, pos + 2, n, OpenKind::kCommentParen);
    if (after == '/') return scan_comment(line, pos + 2, n, OpenKind::kCommentSlash);
  }
  if (is(k.quote, c)) return scan_quoted(k, line, pos + 1, n);
  const WordEnds ends(k);
  int end = pos;
  while (end <= n) {
    const char ch = line.chars[end - 1];
    if (ends.ends_word(ch)) break;
    // "*=3" is one item, "A=B" three.
    if (ch == '=' && !(end == pos + 1 && c == '*')) break;
    ++end;
  }
  return {TokenKind::kWord, pos, end - 1, end, OpenKind::kNone};
}

// Accepts an optional sign and digits; VALUE in 64 bits, false past 32 bits.
bool parse_signed_digits(const LexerConstants& k, std::string_view s, std::int64_t& value) {
  std::size_t pos = 0;
  bool negative = false;
  if (!s.empty() && (is(k.plus, s[0]) || is(k.minus, s[0]))) {
    negative = is(k.minus, s[0]);
    pos = 1;
  }
  if (pos >= s.size()) return false;
  std::int64_t magnitude = 0;
  for (; pos < s.size(); ++pos) {
    if (!is_digit(s[pos])) return false;
    magnitude = magnitude * 10 + (s[pos] - '0');
    if (magnitude > 2147483648LL) return false;
  }
  value = negative ? -magnitude : magnitude;
  return value >= INT32_MIN && value <= INT32_MAX;
}

// The generation options: "*", "**", "*N", "*=N[+-increment]", "*+N".
bool classify_generation_option(const LexerConstants& k, std::string_view s, ItemScanState& item) {
  if (s.empty() || s[0] != '*') return false;
  item.increment_type = kTypeNull;
  item.increment_int = 0;
  item.increment_real = 0.0f;
  if (s.size() == 1) {
    item.type = kTypeCopyN;
    item.int_value = 1;
    return true;
  }
  if (s == "**") {
    item.type = kTypeCopyAll;
    return true;
  }
  const std::string_view rest = s.substr(1);
  std::int64_t n = 0;
  if (is_digit(rest[0])) {
    if (!parse_signed_digits(k, rest, n)) return false;
    item.type = kTypeCopyN;
    item.int_value = static_cast<Word>(n);
    return true;
  }
  if (rest[0] == '+') {
    if (!parse_signed_digits(k, rest.substr(1), n)) return false;
    item.type = kTypeGenerate;
    item.int_value = static_cast<Word>(n);
    return true;
  }
  if (rest[0] != '=') return false;
  // *=N: N an integer with an optional sign, then an optional signed increment.
  const std::string_view body = rest.substr(1);
  std::size_t digits_end = 0;
  if (digits_end < body.size() && (is(k.plus, body[0]) || is(k.minus, body[0]))) ++digits_end;
  while (digits_end < body.size() && is_digit(body[digits_end])) ++digits_end;
  if (!parse_signed_digits(k, body.substr(0, digits_end), n)) return false;
  const std::string_view increment = body.substr(digits_end);
  if (!increment.empty()) {
    if (!is(k.plus, increment[0]) && !is(k.minus, increment[0])) return false;
    Word int_increment = 0;
    float real_increment = 0.0f;
    if (LXGETI(k, increment, int_increment)) {
      item.increment_type = kTypeInt;
      item.increment_int = int_increment;
    } else if (LXGETR(k, increment, real_increment)) {
      item.increment_type = kTypeReal;
      item.increment_real = real_increment;
    } else {
      return false;
    }
  }
  item.type = kTypeRepeat;
  item.int_value = static_cast<Word>(n);
  return true;
}

void classify_word(const LexerConstants& k, std::string_view s, ItemScanState& item) {
  item.int_value = 0;
  item.real_value = 0.0f;
  Word int_value = 0;
  float real_value = 0.0f;
  if (LXGETI(k, s, int_value)) {
    item.type = kTypeInt;
    item.int_value = int_value;
  } else if (LXGETR(k, s, real_value)) {
    item.type = kTypeReal;
    item.real_value = real_value;
  } else if (!classify_generation_option(k, s, item)) {
    item.type = kTypeText;
  }
}

// The digits of a decimal number as they are read: the significant digits
// (leading zeros left out) as an integer, how many there are, and how many
// of them stand after the decimal point.
struct DecimalParts {
  std::uint64_t digits = 0;
  int significant = 0;
  int after_point = 0;

  void add_digit(int digit, bool past_point) {
    if (past_point) ++after_point;
    if (digit == 0 && significant == 0) return;
    // Beyond 19 digits the integer would overflow; the count alone then
    // sends the number to the slow path.
    if (significant < 19) digits = digits * 10 + static_cast<std::uint64_t>(digit);
    ++significant;
  }
};

// The powers of ten a double holds exactly.
constexpr std::array<double, 23> kExactPowersOfTen = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactDigits = 15;

// The magnitude of PARTS x 10^EXPONENT when it can be had exactly as strtod
// would round it: at most 15 significant digits (an integer below 2^53) and
// a scale of at most 10^22 (exact in a double), so that the one
// multiplication or division rounds once, to the nearest double. False
// otherwise.
bool exact_decimal(const DecimalParts& parts, int exponent, double& value) {
  if (parts.significant > kMaxExactDigits) return false;
  const int scale = exponent - parts.after_point;
  if (scale < -22 || scale > 22) return false;
  const auto digits = static_cast<double>(parts.digits);
  value = scale >= 0 ? digits * kExactPowersOfTen[static_cast<std::size_t>(scale)]
                     : digits / kExactPowersOfTen[static_cast<std::size_t>(-scale)];
  return true;
}

std::string_view chars_of(const InputLine& line, int first, int last) {
  if (last < first) return {};
  return std::string_view(line.chars.data() + first - 1,
                          static_cast<std::size_t>(last - first + 1));
}

// Whether LINE holds none of the characters that end a record (the
// separators) or open a quoted text or a comment (the quote, "*"): its
// record is then the whole line, found without cutting it into tokens.
bool plain_line(const LexerConstants& k, const InputLine& line) {
  const std::string_view chars(line.chars.data(), static_cast<std::size_t>(line.length));
  for (const Word special : {k.dollar, k.semicolon, k.quote}) {
    const char c = char_of(special);
    if (char_word(c) == special && chars.find(c) != std::string_view::npos) return false;
  }
  return chars.find('*') == std::string_view::npos;
}

}  // namespace

RecordEnd LXEND(const LexerState& lexer, const InputLine& line, OpenKind open) {
  const LexerConstants& k = lexer.constants;
  const int n = line.length;
  int pos = open == OpenKind::kNone && plain_line(k, line) ? n + 1 : 1;
  while (pos <= n) {
    const Token token = next_token(k, line, pos, n, open);
    if (token.kind == TokenKind::kSeparator) {
      RecordEnd end;
      end.length = token.first - 1;
      end.used = token.first < n ? token.first : 0;
      return end;
    }
    if (token.kind == TokenKind::kEnd) break;
    open = token.open_after;
    pos = token.next;
  }
  RecordEnd end;
  end.length = n;
  end.open_after = open;
  if (n > 0 && is(k.continuation, line.chars[n - 1])) {
    end.length = n - 1;
    end.continues = true;
  }
  if (open != OpenKind::kNone) end.continues = true;
  return end;
}

int LXNEXI(LexerState& lexer, const InputLine& line, int ipos, int nchar) {
  const LexerConstants& k = lexer.constants;
  ItemScanState& item = lexer.item_scan;
  nchar = std::min(nchar, static_cast<int>(line.length));
  int pos = ipos;
  while (true) {
    const bool continuing = item.open == OpenKind::kQuote;
    const Token token = next_token(k, line, pos, nchar, item.open);
    item.open = token.open_after;
    item.continues_open_text = false;
    item.quoted = false;
    switch (token.kind) {
      case TokenKind::kEnd:
      case TokenKind::kSeparator:
        item.first = 0;
        return nchar + 1;
      case TokenKind::kComment:
        pos = token.next;
        continue;
      case TokenKind::kComma:
        if (!item.comma_pending) {
          item.comma_pending = true;
          pos = token.next;
          continue;
        }
        item.first = token.first;
        item.last = token.first;
        item.type = kTypeNull;
        item.int_value = 0;
        item.real_value = 0.0f;
        return token.next;
      case TokenKind::kQuoted:
        item.comma_pending = false;
        item.first = token.first;
        item.last = token.last;
        item.type = kTypeText;
        item.int_value = 0;
        item.real_value = 0.0f;
        item.quoted = true;
        item.continues_open_text = continuing;
        return token.next;
      case TokenKind::kSingle:
      case TokenKind::kWord:
        item.comma_pending = false;
        item.first = token.first;
        item.last = token.last;
        classify_word(k, chars_of(line, token.first, token.last), item);
        return token.next;
    }
  }
}

bool LXGETI(const LexerConstants& constants, std::string_view item, Word& value) {
  std::int64_t parsed = 0;
  if (!parse_signed_digits(constants, item, parsed)) return false;
  value = static_cast<Word>(parsed);
  return true;
}

bool LXGETR(const LexerConstants& constants, std::string_view item, float& value) {
  if (item.size() < 2) return false;
  // One pass checks the notation and gathers the number's parts; the host's
  // notation (NORMAL) is built only when the exact fast conversion does not
  // apply.
  std::size_t pos = 0;
  bool negative = false;
  if (is(constants.plus, item[0]) || is(constants.minus, item[0])) {
    negative = is(constants.minus, item[0]);
    pos = 1;
  }
  const std::size_t mantissa_first = pos;
  DecimalParts parts;
  int mantissa_digits = 0;
  bool point = false;
  for (; pos < item.size(); ++pos) {
    const char c = item[pos];
    if (is_digit(c)) {
      ++mantissa_digits;
      parts.add_digit(c - '0', point);
    } else if (is(constants.decimal_point, c) && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (mantissa_digits == 0) return false;
  const std::size_t mantissa_end = pos;
  bool exponent = false;
  bool exponent_negative = false;
  int exponent_value = 0;
  if (pos < item.size()) {
    if (!is(constants.letter_e, item[pos])) return false;
    exponent = true;
    ++pos;
    if (pos < item.size() && (is(constants.plus, item[pos]) || is(constants.minus, item[pos]))) {
      exponent_negative = is(constants.minus, item[pos]);
      ++pos;
    }
    int exponent_digits = 0;
    for (; pos < item.size(); ++pos) {
      if (!is_digit(item[pos])) return false;
      ++exponent_digits;
      exponent_value = std::min(exponent_value * 10 + (item[pos] - '0'), 1000);
    }
    if (exponent_digits == 0 || exponent_value > 38) return false;
  }
  if (!point && !exponent) return false;
  double parsed = 0.0;
  if (!exact_decimal(parts, exponent_negative ? -exponent_value : exponent_value, parsed)) {
    std::string normal;  // the item in the host's notation, for the conversion
    if (negative) normal.push_back('-');
    for (std::size_t k = mantissa_first; k < mantissa_end; ++k) {
      normal.push_back(is_digit(item[k]) ? item[k] : '.');
    }
    if (exponent) {
      normal.push_back('e');
      if (exponent_negative) normal.push_back('-');
      normal.append(std::to_string(exponent_value));
    }
    parsed = std::strtod(normal.c_str(), nullptr);
  } else if (negative) {
    parsed = -parsed;
  }
  if (!std::isfinite(parsed) || std::fabs(parsed) > std::numeric_limits<float>::max()) return false;
  value = static_cast<float>(parsed);
  return true;
}

}  // namespace zel
