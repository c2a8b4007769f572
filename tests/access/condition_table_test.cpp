#include "access/condition_table.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

TEST(LocbooTest, MapsEveryOperatorWordToItsCode) {
  struct Case {
    const char* word;
    Word code;
  };
  const Case cases[] = {
      {"EXI", kOpExists}, {"EQ", kOpEq},   {"NE", kOpNe},   {"GT", kOpGt},
      {"GE", kOpGe},      {"LT", kOpLt},   {"LE", kOpLe},   {"FAI", kOpFails},
      {"EQS", kOpEqs},    {"EQA", kOpEqa}, {"NEA", kOpNea}, {"GTA", kOpGta},
      {"GEA", kOpGea},    {"LTA", kOpLta}, {"LEA", kOpLea}, {"CON", kOpEqs},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LOCBOO(make_word(c.word)), c.code) << c.word;
  }
}

TEST(LocbooTest, OnlyTheFirstThreeCharactersCount) {
  // The caller may hand the item's whole first word: EXIS, FAIL, CONT.
  EXPECT_EQ(LOCBOO(make_word("EXIS")), kOpExists);
  EXPECT_EQ(LOCBOO(make_word("FAIL")), kOpFails);
  EXPECT_EQ(LOCBOO(make_word("CONT")), kOpEqs);
  EXPECT_EQ(LOCBOO(make_word("EQSX")), kOpEqs);
}

TEST(LocbooTest, RefusesWordsThatAreNoOperator) {
  // EQU (from EQUAL) is no operator; neither are lower case, blanks or the
  // unmatchable entries 10 and 11.
  for (const char* word : {"EQU", "eq", "", "G", "NOT", "LIM", "ROW"}) {
    EXPECT_EQ(LOCBOO(make_word(word)), kOpNone) << word;
  }
  EXPECT_EQ(LOCBOO(0), kOpNone);
}

}  // namespace
}  // namespace zel
