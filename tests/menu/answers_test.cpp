// Names that the menu writes into SCHEMA and into the LOAD record must read
// back as the same single item.
#include "menu/answers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/lexer_test_support.h"

namespace zel {
namespace {

struct NameCase {
  std::string line;  // the answer as typed
  int max_chars;
  bool plain;
};

TEST(PlainName, OnlyNamesThatReadBackAsOneItemAreTaken) {
  const std::vector<NameCase> cases = {
      {"EMP", 8, true},      {"PART-NO", 8, true},    {"A*B", 8, true},
      {"EIGHTCHR", 8, true}, {"NINECHARS", 8, false}, {"12", 8, false},
      {"\"12\"", 8, false},  {"\"1.5\"", 8, false},   {"\"TWO WORDS\"", 16, false},
      {"\"A,B\"", 8, false}, {"\"A=B\"", 8, false},   {"\"A(B\"", 8, false},
      {"\"A;B\"", 8, false}, {"\"*5\"", 8, false},    {"\"AB+\"", 8, false},
      {"\"\"", 8, false},
  };
  for (const NameCase& c : cases) {
    testing::LexerFixture lexer(c.line + "\n");
    LXLREC(lexer.ctx->lexer, lexer.ctx->platform);
    EXPECT_EQ(item_is_plain_name(*lexer.ctx, 1, c.max_chars), c.plain) << c.line;
  }
}

TEST(NumberField, RightAlignsAndKeepsEveryDigitOfAWiderNumber) {
  EXPECT_EQ(number_field(3, 3), "  3");
  EXPECT_EQ(number_field(12, 2), "12");
  EXPECT_EQ(number_field(123, 2), "123");
}

}  // namespace
}  // namespace zel
