#include "report/number_text.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace zel {

namespace {

constexpr int kZeroExponent = -1000000;
// Above the digit count of any finite REAL: what IEXP gives for a value that
// is not a finite number, so that no fixed form is chosen for it.
constexpr int kBeyondAnyReal = 40;
// ITOC writes at most 9 digits; anything from here on is reported as not
// fitting, and must not reach ITOC's Word argument.
constexpr long double kNoLongerWritable = 1e9L;

// 10^k, exact for 0 <= k <= 27 in extended precision and correctly rounded
// for small negative k, so that comparisons with REAL values are decided as
// in exact arithmetic.
constexpr long double compute_power_of_ten(int k) {
  long double p = 1.0L;
  for (int n = k < 0 ? -k : k; n > 0; --n) p *= 10.0L;
  return k < 0 ? 1.0L / p : p;
}

// The powers that REAL values and report widths need, computed at compile time.
constexpr int kTabledPowers = 64;
struct PowersOfTen {
  std::array<long double, 2 * kTabledPowers + 1> value{};
  constexpr PowersOfTen() {
    for (int k = -kTabledPowers; k <= kTabledPowers; ++k) {
      value[k + kTabledPowers] = compute_power_of_ten(k);
    }
  }
};

long double power_of_ten(int k) {
  static constexpr PowersOfTen powers;
  if (k < -kTabledPowers || k > kTabledPowers) return compute_power_of_ten(k);
  return powers.value[k + kTabledPowers];
}

void fill_with_asterisks(std::span<Word> text, int start, int width) {
  FILCH(text, start, width, char_word('*'));
}

// The fixed-point form. False when it cannot be written (ITOC found a part
// too long); the field may then hold partial text, which the caller
// overwrites completely.
bool write_fixed(std::span<Word> text, int start, int width, int dec, int before_point, float x) {
  Word err = 0;
  if (before_point > 0) {
    const long double integer_part = std::trunc(static_cast<long double>(x));
    if (std::fabs(integer_part) >= kNoLongerWritable) return false;
    ITOC(text, start, before_point, static_cast<Word>(integer_part), err);
  }
  // A value between -1 and 0 shows its sign where ITOC wrote the "0": -.25
  if (before_point == 1 && x < 0) set_char_at(text, start, '-');
  if (err != 0) return false;
  const int point = start + before_point;
  set_char_at(text, point, '.');
  const int end = start + width - 1;
  if (dec > 0) {
    const long double magnitude = std::fabs(static_cast<long double>(x));
    const long double decimals =
        std::trunc((magnitude - std::trunc(magnitude)) * power_of_ten(dec));
    if (decimals >= kNoLongerWritable) return false;
    ITOC(text, point + 1, dec, static_cast<Word>(decimals), err);
    if (err != 0) return false;
    for (int pos = point + 1; pos <= end && char_at(text, pos) == ' '; ++pos) {
      set_char_at(text, pos, '0');
    }
  }
  for (int pos = end; pos > point && char_at(text, pos) == '0'; --pos) set_char_at(text, pos, ' ');
  return true;
}

bool fixed_form_fits(float x, int width, int dec, int before_point) {
  if (before_point < 0 || dec < 0 || width - dec < 0) return false;
  if (x == 0) return true;
  const long double magnitude = std::fabs(static_cast<long double>(x));
  const int sign_positions = x < 0 ? 1 : 0;
  // The last test sends to the exponent form any value whose decimals would
  // begin with more than about half of them zero.
  return magnitude < power_of_ten(before_point - sign_positions) &&
         magnitude >= power_of_ten(-((dec + 1) / 2));
}

// The exponent form: d.ddd followed by the signed exponent, e.g. 1.2346+7.
void write_exponent(std::span<Word> text, int start, int width, float value, float rounded) {
  const int reserved = std::fabs(rounded) > 1e10f ? 4 : 3;
  const float x = ROUN(value, width - reserved, true);
  if (!std::isfinite(x) || x == 0) return fill_with_asterisks(text, start, width);
  const bool negative = x < 0;
  if (width < (negative ? 6 : 5)) return fill_with_asterisks(text, start, width);
  int pos = start;
  if (negative) set_char_at(text, pos++, '-');
  const int point = pos;
  set_char_at(text, pos++, '.');
  const int left = width - (pos - start);

  const int e = IEXP(x);
  const int shown_exponent = e - 1;
  const int exponent_magnitude = std::abs(shown_exponent);
  const int exponent_digits = exponent_magnitude >= 100 ? 3 : exponent_magnitude >= 10 ? 2 : 1;
  const int mantissa_digits = left - exponent_digits - 1;
  if (mantissa_digits <= 0) return fill_with_asterisks(text, start, width);

  // trunc(M * 10^m) with M = |x| / 10^e, kept within its m digits against
  // the last bit of rounding.
  long double mantissa =
      std::trunc(std::fabs(static_cast<long double>(x)) * power_of_ten(mantissa_digits - e));
  const long double lowest = power_of_ten(mantissa_digits - 1);
  if (mantissa < lowest) mantissa = lowest;
  if (mantissa >= power_of_ten(mantissa_digits)) mantissa = power_of_ten(mantissa_digits) - 1;
  if (mantissa >= kNoLongerWritable) return fill_with_asterisks(text, start, width);

  Word err = 0;
  ITOC(text, pos, mantissa_digits, static_cast<Word>(mantissa), err);
  if (err != 0) return fill_with_asterisks(text, start, width);
  pos += mantissa_digits;
  set_char_at(text, pos++, shown_exponent < 0 ? '-' : '+');
  ITOC(text, pos, exponent_digits, exponent_magnitude, err);
  if (err != 0) return fill_with_asterisks(text, start, width);

  const char first_digit = char_at(text, point + 1);
  set_char_at(text, point + 1, '.');
  set_char_at(text, point, first_digit);
}

}  // namespace

int IEXP(float x) {
  if (x == 0) return kZeroExponent;
  if (!std::isfinite(x)) return kBeyondAnyReal;
  const long double magnitude = std::fabs(static_cast<long double>(x));
  // The binary exponent gives a first guess (log10 2 ~ 0.30103); the powers
  // of ten settle it.
  int binary_exponent = 0;
  std::frexp(x, &binary_exponent);
  int e = static_cast<int>(std::floor(binary_exponent * 0.30103));
  while (magnitude >= power_of_ten(e)) ++e;
  while (magnitude < power_of_ten(e - 1)) --e;
  return e;
}

float ROUN(float x, int n, bool allow_small) {
  if (x == 0 || !std::isfinite(x)) return x;
  const int digits = x < 0 ? n - 1 : n;
  int e = IEXP(x);
  if (e < 0 && !allow_small) e = 0;
  const long double half_unit = 0.5L * power_of_ten(e - digits);
  const long double rounded = x > 0 ? x + half_unit : x - half_unit;
  if (std::fabs(rounded) > FLT_MAX) {
    return rounded > 0 ? std::numeric_limits<float>::infinity()
                       : -std::numeric_limits<float>::infinity();
  }
  return static_cast<float>(rounded);
}

namespace {

// RTOF of VALUE (finite, WIDTH >= 1) once rounded to X = ROUN(VALUE,
// WIDTH - 1, false).
void write_rounded(std::span<Word> text, int start, int width, int dec, float value, float x) {
  const int before_point = width - dec - 1;
  if (fixed_form_fits(x, width, dec, before_point) &&
      write_fixed(text, start, width, dec, before_point, x)) {
    return;
  }
  if (x == 0) return fill_with_asterisks(text, start, width);
  write_exponent(text, start, width, value, x);
}

}  // namespace

void RTOF(std::span<Word> text, int start, int width, int dec, float value) {
  if (width <= 0) return;
  if (!std::isfinite(value)) return fill_with_asterisks(text, start, width);
  write_rounded(text, start, width, dec, value, ROUN(value, width - 1, false));
}

void RTOC(std::span<Word> text, int start, int width, float value) {
  if (width <= 0) return;
  if (!std::isfinite(value)) return fill_with_asterisks(text, start, width);
  const float x = ROUN(value, width - 1, false);
  int dec = width - 2;
  if (x != 0) {
    const int e = IEXP(x);
    const int available = x < 0 ? width - 2 : width - 1;
    if (e >= 0) {
      dec = available - e;
    } else {
      dec = -e > width - 2 ? 0 : available;
    }
  }
  write_rounded(text, start, width, dec, value, x);
}

}  // namespace zel
