// Comparison routines of the row search: KOMPXX and its workers, LSTRNG.
#include "access/row_search.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "access/condition_table.h"
#include "ground/row_value.h"
#include "storage/attribute_table.h"
#include "storage/database_files.h"

namespace zel {
namespace {

std::vector<Word> text(std::string_view s, int words) {
  std::vector<Word> out(words);
  pack_text(s, out);
  return out;
}
Word real_word(float f) {
  return std::bit_cast<Word>(f);
}
std::vector<Word> reals(std::initializer_list<float> values) {
  std::vector<Word> out;
  for (float v : values) out.push_back(real_word(v));
  return out;
}
std::vector<Word> doubles(std::initializer_list<double> values) {
  std::vector<Word> out(values.size() * 2);
  int k = 0;
  for (double v : values) store_double_element(std::span<Word>(out).subspan(2 * k++, 2), v);
  return out;
}

// The outcome of V1 OP V2 for every operator EQ..LE, as six 0/1 digits.
template <typename Compare>
std::string outcomes(Compare compare) {
  std::string out;
  for (Word op : {kOpEq, kOpNe, kOpGt, kOpGe, kOpLt, kOpLe}) {
    Word result = 0;
    compare(op, result);
    out += result != 0 ? '1' : '0';
  }
  return out;
}

//                                 EQ NE GT GE LT LE
constexpr const char* kLess = "010011";
constexpr const char* kEqual = "100101";
constexpr const char* kGreater = "011100";

TEST(KmpartTest, OrdersTextByCharacterCodesWithBlanksTakingPart) {
  struct Case {
    const char* left;
    const char* right;
    const char* expected;
  } cases[] = {
      {"ABC", "ABD", kLess},  {"ABC", "AB", kGreater},  // AB is blank-filled
      {"ABC", "ABC", kEqual}, {"ZZZZA", "ZZZZB", kLess},
      {"b", "B", kGreater},   {"A\xE9", "AZ", kGreater},  // unsigned codes: 0xE9 above 'Z'
  };
  for (const Case& c : cases) {
    const auto left = text(c.left, 2);
    const auto right = text(c.right, 2);
    EXPECT_EQ(outcomes([&](Word op, Word& r) { KMPART(left, right, 2, op, r); }), c.expected)
        << c.left << " vs " << c.right;
  }
}

TEST(KmpariTest, OrdersVectorsLexicographically) {
  const std::vector<Word> v15 = {1, 5}, v14 = {1, 4}, v20 = {2, 0}, negative = {-3, 9};
  EXPECT_EQ(outcomes([&](Word op, Word& r) { KMPARI(v15, v14, 2, op, r); }), kGreater);
  EXPECT_EQ(outcomes([&](Word op, Word& r) { KMPARI(v15, v20, 2, op, r); }), kLess);
  EXPECT_EQ(outcomes([&](Word op, Word& r) { KMPARI(v15, v15, 2, op, r); }), kEqual);
  EXPECT_EQ(outcomes([&](Word op, Word& r) { KMPARI(negative, v14, 2, op, r); }), kLess);
}

TEST(ComparisonWorkersTest, OtherOperatorsLeaveTheResultAlone) {
  const std::vector<Word> a = {1}, b = {2};
  for (Word op : std::initializer_list<Word>{kOpExists, kOpFails, kOpEqs, kOpEqa, 0, 8}) {
    Word result = 0;
    KMPARI(a, b, 1, op, result);
    KMPART(a, b, 1, op, result);
    KMPARR(Tolerance{}, a, b, 1, op, result);
    EXPECT_EQ(result, 0) << op;
  }
  // A result already set stays set: the workers never clear it.
  Word result = 1;
  KMPARI(a, b, 1, kOpGt, result);
  EXPECT_EQ(result, 1);
}

TEST(KmparrTest, ExactWithoutTolerance) {
  const auto ten = reals({10.0f}), ten_and_a_bit = reals({10.0001f}), minus = reals({-2.5f});
  EXPECT_EQ(outcomes([&](Word op, Word& r) { KMPARR({}, ten, ten, 1, op, r); }), kEqual);
  EXPECT_EQ(outcomes([&](Word op, Word& r) { KMPARR({}, ten_and_a_bit, ten, 1, op, r); }),
            kGreater);
  EXPECT_EQ(outcomes([&](Word op, Word& r) { KMPARR({}, minus, ten, 1, op, r); }), kLess);
  // Reals compare by value, not by their bit patterns.
  const auto minus_one = reals({-1.0f}), minus_two = reals({-2.0f});
  EXPECT_EQ(outcomes([&](Word op, Word& r) { KMPARR({}, minus_two, minus_one, 1, op, r); }), kLess);
}

// EQ and NE of V1 against V2 under a tolerance, as "EQ NE" digits.
std::string band_outcome(const Tolerance& tolerance, float stored, float compared) {
  const auto v1 = reals({stored}), v2 = reals({compared});
  std::string out;
  for (Word op : {kOpEq, kOpNe}) {
    Word r = 0;
    KMPARR(tolerance, v1, v2, 1, op, r);
    out += r != 0 ? '1' : '0';
  }
  return out;
}
std::string double_band_outcome(const Tolerance& tolerance, double stored, double compared) {
  const auto v1 = doubles({stored}), v2 = doubles({compared});
  std::string out;
  for (Word op : {kOpEq, kOpNe}) {
    Word r = 0;
    KMPARD(tolerance, v1, v2, 1, op, r);
    out += r != 0 ? '1' : '0';
  }
  return out;
}

TEST(ToleranceBandTest, EqAndNeUseABandAroundTheComparisonValue) {
  const Tolerance absolute{0.5f, false};
  const Tolerance five_percent{0.05f, true};
  struct Case {
    Tolerance tolerance;
    float stored;
    float compared;
    const char* eq_ne;
  } cases[] = {
      {absolute, 10.4f, 10.0f, "10"},
      {absolute, 10.4f, 9.0f, "01"},
      {absolute, 10.5f, 10.0f, "10"},  // bounds included
      {absolute, 9.5f, 10.0f, "10"},
      {absolute, 10.6f, 10.0f, "01"},
      {absolute, -10.4f, -10.0f, "10"},
      {five_percent, 104.0f, 100.0f, "10"},
      {five_percent, 106.0f, 100.0f, "01"},
      {five_percent, 95.0f, 100.0f, "10"},
      // The band is relative to the magnitude: negative values have one too.
      {five_percent, -104.0f, -100.0f, "10"},
      {five_percent, -106.0f, -100.0f, "01"},
      {five_percent, -96.0f, -100.0f, "10"},
      {five_percent, 0.0f, 0.0f, "10"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(band_outcome(c.tolerance, c.stored, c.compared), c.eq_ne)
        << c.stored << " vs " << c.compared << (c.tolerance.percent ? " percent" : "");
    EXPECT_EQ(double_band_outcome(c.tolerance, c.stored, c.compared), c.eq_ne)
        << "double " << c.stored << " vs " << c.compared;
  }
}

TEST(ToleranceBandTest, OrderingOperatorsIgnoreTheTolerance) {
  // WHETOL has moved the stored comparison values already.
  const Tolerance absolute{0.5f, false};
  const auto v1 = reals({10.4f}), v2 = reals({10.0f});
  EXPECT_EQ(outcomes([&](Word op, Word& r) {
              if (op != kOpEq && op != kOpNe) KMPARR(absolute, v1, v2, 1, op, r);
            }),
            "001100");
}

TEST(ToleranceBandTest, EveryElementOfAVectorMustLieInItsBand) {
  const Tolerance absolute{0.5f, false};
  const auto stored = reals({1.0f, 2.4f}), compared = reals({1.2f, 2.0f}),
             apart = reals({1.2f, 3.0f});
  Word eq = 0, ne = 0;
  KMPARR(absolute, stored, compared, 2, kOpEq, eq);
  KMPARR(absolute, stored, compared, 2, kOpNe, ne);
  EXPECT_EQ(eq, 1);
  EXPECT_EQ(ne, 0);
  eq = ne = 0;
  KMPARR(absolute, stored, apart, 2, kOpEq, eq);
  KMPARR(absolute, stored, apart, 2, kOpNe, ne);
  EXPECT_EQ(eq, 0);
  EXPECT_EQ(ne, 1);
}

TEST(KmpardTest, ComparesDoubleElementsOfTwoWords) {
  const auto a = doubles({1.5, -2.0}), b = doubles({1.5, 3.0});
  EXPECT_EQ(outcomes([&](Word op, Word& r) { KMPARD({}, a, b, 2, op, r); }), kLess);
  EXPECT_EQ(outcomes([&](Word op, Word& r) { KMPARD({}, a, a, 2, op, r); }), kEqual);
  // Only the first element counts when N is 1.
  EXPECT_EQ(outcomes([&](Word op, Word& r) { KMPARD({}, a, b, 1, op, r); }), kEqual);
}

TEST(KompxxTest, NullValuesSatisfyOnlyFails) {
  const std::vector<Word> null_value = {kNullValue, kBlankWord};
  const std::vector<Word> five = {5, 0};
  for (Word type : {kTypeInteger, kTypeRealValue, kTypeDouble, kTypeTextValue}) {
    for (Word op : {kOpEq, kOpNe, kOpGt, kOpGe, kOpLt, kOpLe, kOpExists}) {
      Word result = 0;
      KOMPXX(Tolerance{}, null_value, five, 2, op, result, type);
      EXPECT_EQ(result, 0) << "op " << op;
    }
    Word fails = 0, exists = 0, fails_on_value = 0;
    KOMPXX(Tolerance{}, null_value, five, 2, kOpFails, fails, type);
    KOMPXX(Tolerance{}, five, null_value, 2, kOpExists, exists, type);
    KOMPXX(Tolerance{}, five, five, 2, kOpFails, fails_on_value, type);
    EXPECT_EQ(fails, 1);
    EXPECT_EQ(exists, 1);
    EXPECT_EQ(fails_on_value, 0);
  }
}

TEST(KompxxTest, DispatchesByTypeWord) {
  // 0x40000000 is 2.0f and 0x3F800000 is 1.0f; as text their first
  // characters are 0x00, so the order by type differs from the integer one.
  const std::vector<Word> two = {real_word(2.0f), 0}, minus_one = {real_word(-1.0f), 0};
  Word as_int = 0, as_real = 0, as_double = 0, as_text = 0, unknown = 0;
  KOMPXX(Tolerance{}, two, minus_one, 1, kOpGt, as_int, kTypeInteger);
  KOMPXX(Tolerance{}, two, minus_one, 1, kOpGt, as_real, kTypeRealValue);
  KOMPXX(Tolerance{}, two, minus_one, 2, kOpGt, as_double, kTypeDouble);
  KOMPXX(Tolerance{}, two, minus_one, 1, kOpGt, as_text, kTypeTextValue);
  KOMPXX(Tolerance{}, two, minus_one, 1, kOpGt, unknown, make_word("IVEC"));
  EXPECT_EQ(as_int, 1);  // 0x40000000 > 0xBF800000 as signed integers
  EXPECT_EQ(as_real, 1);
  EXPECT_EQ(as_double, 1);
  EXPECT_EQ(as_text, 0);  // last byte 0x40 < 0xBF
  EXPECT_EQ(unknown, 0);
}

TEST(KompxxTest, NeverReadsPastTheValues) {
  // N larger than either value is cut to what the spans hold.
  const std::vector<Word> a = {7}, b = {7};
  Word result = 0;
  KOMPXX(Tolerance{}, a, b, 1000, kOpEq, result, kTypeInteger);
  EXPECT_EQ(result, 1);
  result = 0;
  KOMPXX(Tolerance{}, a, b, 1000, kOpEq, result, kTypeDouble);  // not one whole element
  EXPECT_EQ(result, 1);
}

TEST(LstrngTest, FindsTheFirstOccurrenceInsideTheWindow) {
  const auto hello = text("HELLO", 2);
  const auto ll = text("LL", 1);
  const auto l = text("L", 1);
  const auto low = text("LOW", 1);
  const auto xhello = text("XXHELLOXX", 3);
  EXPECT_EQ(LSTRNG(hello, 1, 5, ll, 1, 2), 3);
  EXPECT_EQ(LSTRNG(ll, 1, 2, ll, 1, 2), 1);
  EXPECT_EQ(LSTRNG(l, 1, 1, ll, 1, 2), 0);  // window shorter than the pattern
  EXPECT_EQ(LSTRNG(hello, 1, 5, l, 1, 1), 3);
  // The window ends at LEN: "LO" then a blank would match "LO " past it.
  EXPECT_EQ(LSTRNG(hello, 1, 5, low, 1, 3), 0);
  EXPECT_EQ(LSTRNG(hello, 1, 4, text("LO", 1), 1, 2), 0);
  // START and PSTART move the window and the pattern; positions are in S.
  EXPECT_EQ(LSTRNG(xhello, 3, 5, ll, 1, 2), 5);
  EXPECT_EQ(LSTRNG(xhello, 6, 4, ll, 1, 2), 0);
  EXPECT_EQ(LSTRNG(hello, 1, 5, text("XLL", 1), 2, 2), 3);
}

TEST(LstrngTest, NeverLooksOutsideItsArrays) {
  const auto hello = text("HELLO", 2);
  const auto ll = text("LL", 1);
  EXPECT_EQ(LSTRNG(hello, 1, 2000000000, ll, 1, 2), 3);
  EXPECT_EQ(LSTRNG(hello, 1, 2000000000, text("O", 1), 1, 5), 0);
  EXPECT_EQ(LSTRNG(hello, 1, 5, ll, 1, 100), 0);
  EXPECT_EQ(LSTRNG(hello, 0, 5, ll, 1, 2), 0);
  EXPECT_EQ(LSTRNG(hello, 1, 5, ll, -3, 2), 0);
  EXPECT_EQ(LSTRNG({}, 1, 5, ll, 1, 2), 0);
}

}  // namespace
}  // namespace zel
