#include "report/number_text.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>

namespace zel {
namespace {

// The field START..START+WIDTH-1 of a packed text, blanks shown as "_".
std::string field(std::span<const Word> text, int start, int width) {
  std::string s = unpack_text(text, start + width - 1).substr(start - 1);
  for (char& c : s) {
    if (c == ' ') c = '_';
  }
  return s;
}

// RTOC into a field surrounded by "#", checking nothing outside it changed.
std::string rtoc(float value, int width) {
  std::array<Word, 40> text{};
  pack_text(std::string(160, '#'), text);
  RTOC(text, 3, width, value);
  const std::string all = unpack_text(text, 160);
  EXPECT_EQ(all.substr(0, 2), "##");
  EXPECT_EQ(all.substr(2 + width), std::string(158 - width, '#'));
  return field(text, 3, width);
}

TEST(NumberText, IexpCountsDigitsBeforeThePoint) {
  struct Case {
    float x;
    int digits;
  };
  const Case cases[] = {{5.0f, 1},    {50.0f, 2},     {0.5f, 0},     {0.05f, -1},
                        {-5.0f, 1},   {1.0f, 1},      {10.0f, 2},    {9.5f, 1},
                        {1000.0f, 4}, {999.0f, 3},    {0.1f, 0},     {1e-7f, -6},
                        {1e10f, 11},  {-0.0025f, -2}, {3.0e38f, 39}, {123456.0f, 6}};
  for (const Case& c : cases) EXPECT_EQ(IEXP(c.x), c.digits) << c.x;
  EXPECT_EQ(IEXP(0.0f), -1000000);
}

TEST(NumberText, RounAddsHalfAUnitAwayFromZero) {
  EXPECT_FLOAT_EQ(ROUN(2.5f, 7, false), 2.5000005f);
  EXPECT_FLOAT_EQ(ROUN(-0.25f, 7, false), -0.2500005f);  // one digit less for the sign
  EXPECT_FLOAT_EQ(ROUN(12345678.0f, 7, false), 12345683.0f);
  EXPECT_FLOAT_EQ(ROUN(0.0f, 7, false), 0.0f);
  // Small values are rounded as having no digit before the point ...
  EXPECT_FLOAT_EQ(ROUN(1e-7f, 7, false), 1.5e-7f);
  // ... unless small values are allowed.
  EXPECT_FLOAT_EQ(ROUN(1e-7f, 5, true), 1.00005e-7f);
}

TEST(NumberText, RtocChoosesTheBestForm) {
  struct Case {
    float value;
    int width;
    const char* expected;
  };
  const Case cases[] = {
      // Fixed form, left-aligned, trailing zeros dropped.
      {2.5f, 8, "2.5_____"},
      {1234.5f, 8, "1234.5__"},
      {-0.25f, 8, "-.25____"},
      {0.0f, 8, "0.______"},
      {0.75f, 5, ".75__"},
      {1234567.0f, 8, "1234567."},
      {-123456.0f, 8, "-123456."},
      {-1.5f, 8, "-1.5____"},
      {1.0f, 8, "1.______"},
      {0.125f, 8, ".125____"},
      {3.14159265f, 10, "3.14159274"},  // digits of the single-precision value
      {0.5f, 10, ".5________"},
      // Exponent form: d.ddd and the signed exponent, trailing zeros kept.
      {12345678.0f, 8, "1.2346+7"},
      {1e10f, 8, "1.000+10"},
      {1e-7f, 8, "1.0000-7"},
      {-0.0025f, 6, "-2.5-3"},
      {-12345678.0f, 8, "-1.235+7"},
      {0.0001234f, 8, ".0001234"},  // leading zeros: at most half the decimals
      {0.00001234f, 8, "1.2340-5"},
      {1e20f, 10, "1.00000+20"},
      // Too narrow for any form.
      {123456.0f, 4, "****"},
      {-123456.0f, 5, "*****"},
  };
  for (const Case& c : cases) EXPECT_EQ(rtoc(c.value, c.width), c.expected) << c.value;
}

TEST(NumberText, ValuesThatAreNoNumbersPrintAsAsterisks) {
  EXPECT_EQ(rtoc(std::numeric_limits<float>::infinity(), 8), "********");
  EXPECT_EQ(rtoc(-std::numeric_limits<float>::quiet_NaN(), 8), "********");
  EXPECT_EQ(rtoc(std::numeric_limits<float>::max(), 8), "********");
  EXPECT_EQ(rtoc(3.0e38f, 8), "3.000+38");
}

TEST(NumberText, RtofHonoursTheDecimalsAsked) {
  std::array<Word, 4> text{};
  RTOF(text, 1, 8, 2, 3.14159f);
  EXPECT_EQ(field(text, 1, 8), "____3.14");
}

}  // namespace
}  // namespace zel
