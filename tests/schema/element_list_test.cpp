// The length word DEFINE gives an attribute, and the words it takes in a row.
#include "schema/element_list.h"

#include <gtest/gtest.h>

#include "storage/attribute_table.h"

namespace zel {
namespace {

struct LengthCase {
  const char* definition;
  Word type;
  long long n, rows, columns;
  Word length;
};

TEST(AttributeLengthWord, MatchesTheDefinedEncoding) {
  // n, rows and columns as the ATTRIBUTES section reads them (n = rows by
  // default, 0 for VAR; DVEC and DMAT double inside the encoding).
  const LengthCase cases[] = {
      {"X TEXT", kTypeTextValue, 8, 8, 1, 800002},
      {"X TEXT 20", kTypeTextValue, 20, 20, 1, 2000005},
      {"X TEXT 10", kTypeTextValue, 10, 10, 1, 1000003},
      {"X TEXT VAR", kTypeTextValue, 0, 0, 0, 0},
      {"X INTEGER", kTypeInteger, 1, 1, 1, 1},
      {"X INTEGER 3", kTypeInteger, 3, 3, 1, 3},
      {"X REAL", kTypeRealValue, 1, 1, 1, 1},
      {"X DOUBLE", kTypeDouble, 1, 1, 1, 2},
      {"X DOUBLE VAR", kTypeDouble, 0, 0, 0, 0},
      {"X RVEC 3", kTypeRealVector, 3, 3, 1, 300003},
      {"X DVEC 3", kTypeDoubleVector, 3, 3, 1, 300006},
      {"X DMAT 2 3", kTypeDoubleMatrix, 2, 2, 3, 200012},
      {"X DMAT 3 4", kTypeDoubleMatrix, 3, 3, 4, 300024},
      {"X IMAT 3 VAR", kTypeIntMatrix, 3, 3, 0, 300000},
      {"X RMAT VAR VAR", kTypeRealMatrix, 0, 0, 0, 0},
      {"X INTEGER 1022 KEY", kTypeInteger, 1022, 1022, 1, 1022},
  };
  for (const LengthCase& c : cases) {
    Word length = -1;
    EXPECT_TRUE(attribute_length_word(c.type, c.n, c.rows, c.columns, length)) << c.definition;
    EXPECT_EQ(length, c.length) << c.definition;
  }
}

TEST(AttributeLengthWord, RefusesLengthsThatCannotBeHeldInTheWord) {
  // A LO of 100000 would read back as HI 1 and a variable length; a HI of
  // this size overflows the word.
  const LengthCase cases[] = {
      {"X INTEGER 100000 KEY", kTypeInteger, 100000, 100000, 1, 0},
      {"X DOUBLE 50000 KEY", kTypeDouble, 50000, 50000, 1, 0},
      {"X TEXT 400000 KEY", kTypeTextValue, 400000, 400000, 1, 0},
      {"X IMAT 1000 1000", kTypeIntMatrix, 1000, 1000, 1000, 0},
      {"X RVEC 2000000000 KEY", kTypeRealVector, 2000000000, 2000000000, 1, 0},
  };
  for (const LengthCase& c : cases) {
    Word length = -1;
    EXPECT_FALSE(attribute_length_word(c.type, c.n, c.rows, c.columns, length)) << c.definition;
    EXPECT_EQ(length, -1) << c.definition;
  }
  Word length = -1;
  EXPECT_TRUE(attribute_length_word(kTypeInteger, 99999, 99999, 1, length));
  EXPECT_EQ(length, 99999);
}

TEST(WordsInRow, IsTheLowHalfOrOnePointerWord) {
  EXPECT_EQ(words_in_row(800002), 2);
  EXPECT_EQ(words_in_row(2), 2);
  EXPECT_EQ(words_in_row(200012), 12);
  EXPECT_EQ(words_in_row(0), 1);
  EXPECT_EQ(words_in_row(300000), 1);
}

}  // namespace
}  // namespace zel
