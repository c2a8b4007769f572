// LXGETR takes short decimals (up to 15 significant digits, scaled by at most
// 10^22) through an exact conversion of its own and everything else through
// strtod. Both must give the very bits the conversion through strtod alone
// gives: the double strtod makes of the item, rounded once to a float.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "lexer/item_scanner.h"
#include "lexer/lexer_records.h"

namespace zel {
namespace {

// What the item reads as through strtod alone: the notation is the host's
// with the default constants, so the item goes to strtod as it is.
std::optional<std::uint32_t> through_strtod(const std::string& item) {
  const double parsed = std::strtod(item.c_str(), nullptr);
  if (!std::isfinite(parsed) || std::fabs(parsed) > std::numeric_limits<float>::max()) {
    return std::nullopt;
  }
  return std::bit_cast<std::uint32_t>(static_cast<float>(parsed));
}

std::optional<std::uint32_t> through_lxgetr(const std::string& item) {
  float value = 0.0f;
  if (!LXGETR(LexerConstants{}, item, value)) return std::nullopt;
  return std::bit_cast<std::uint32_t>(value);
}

TEST(RealConversion, EdgeCasesGiveTheBitsOfStrtod) {
  const char* const items[] = {
      // plain and signed
      "0.1", "1.5", "-2.25", "+3.75", "1.", ".5", "-.5", "0.3", "2.5E-5", "1E5", "1.E-3", "-0.0",
      "0.0", "000000000000000000001.5", "1.0E0", "1.0E+00", "1.0E-00",
      // halfway between two floats: the double is exact, the float rounds to even
      "16777217.0", "16777219.0", "33554435.0", "0.500000029802322387695312",
      // 15 significant digits: the last of the fast path
      "123456789012345.", "0.123456789012345", "999999999999999E22", "-999999999999999E-22",
      "9007199254740.99", "4503599627370.495",
      // 16 and more digits, and trailing zeros past 15: strtod's path
      "1234567890123456.0", "9007199254740993.0", "1.000000000000000000000",
      "0.1000000000000000055511151231257827", "3.141592653589793238462643383279",
      // powers of ten at the limits of the exact scale and beyond
      "1E22", "1E-22", "1.0E22", "1.0E-22", "1E23", "1E-23", "12.5E21", "12.5E-21", "123.456E-20",
      "0.000001", "1.0E38", "1E38", "1E-38", "-1E38",
      // values that must come back as the float they print
      "3.40282347E38", "3.4028235E38", "1.17549435E-38", "1.4E-38", "16777216.0", "0.333333343",
      "1.00000012", "0.99999994",
      // out of range or not reals at all
      "3.5E38", "3.4028236E38", "1.0E39", "1E-39", "1", "E5", "1.2.3", "1E", "1E+", "--1.0", ".",
      "+.", "1.0X", "1.0E5.0", "+", "-E1"};
  for (const char* item : items) {
    SCOPED_TRACE(item);
    const std::optional<std::uint32_t> expected = through_strtod(item);
    const std::optional<std::uint32_t> got = through_lxgetr(item);
    // LXGETR refuses some notations strtod accepts ("1", exponents past 38);
    // whatever it accepts must be the value strtod gives.
    if (got) {
      ASSERT_TRUE(expected.has_value());
      EXPECT_EQ(*got, *expected);
    }
  }
  // The well-formed reals among them are accepted.
  for (const char* item : {"0.1", "16777217.0", "999999999999999E22", "1E-38", "3.40282346E38"}) {
    EXPECT_TRUE(through_lxgetr(item).has_value()) << item;
  }
  for (const char* item : {"3.5E38", "1.0E39", "1", "1.2.3", "1E", "--1.0", "."}) {
    EXPECT_FALSE(through_lxgetr(item).has_value()) << item;
  }
}

// A seeded sweep over the notation: 1 to 20 digits, the point anywhere or
// nowhere, an exponent of -38..38 or none, either sign.
TEST(RealConversion, ASweepOfRandomDecimalsGivesTheBitsOfStrtod) {
  std::mt19937_64 random(20261212);
  const auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  int accepted = 0;
  for (int round = 0; round < 200000; ++round) {
    std::string item;
    if (pick(0, 3) == 0) item.push_back(pick(0, 1) == 0 ? '-' : '+');
    const int digits = pick(1, 20);
    const int point_at = pick(0, digits + 1);  // digits + 1: no point
    const int leading_zeros = pick(0, 4) == 0 ? pick(1, 6) : 0;
    for (int k = 0; k < digits; ++k) {
      if (k == point_at) item.push_back('.');
      item.push_back(static_cast<char>('0' + (k < leading_zeros ? 0 : pick(0, 9))));
    }
    if (point_at == digits) item.push_back('.');
    if (point_at > digits || pick(0, 1) == 0) {
      item.push_back('E');
      const int exponent = pick(-38, 38);
      if (exponent < 0 || pick(0, 1) == 0) item.push_back(exponent < 0 ? '-' : '+');
      item.append(std::to_string(std::abs(exponent)));
    }
    const std::optional<std::uint32_t> got = through_lxgetr(item);
    if (!got) continue;
    ++accepted;
    const std::optional<std::uint32_t> expected = through_strtod(item);
    ASSERT_TRUE(expected.has_value()) << item;
    ASSERT_EQ(*got, *expected) << item;
  }
  // The sweep is over well-formed reals, most of them in range.
  EXPECT_GT(accepted, 100000);
}

}  // namespace
}  // namespace zel
