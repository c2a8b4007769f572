// Inputs made of the lexer's special characters, binary bytes and overlong
// lines, in random order: every record must keep the table's limits and the
// input must always come to its end-of-file record.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/lexer_test_support.h"

namespace zel {
namespace {

// Builds the given number of lines, each made of 0 to 30 pieces drawn at random and ended by a
// line feed.
std::string random_input(std::mt19937& random, int lines) {
  // The pieces mix quotes, comment marks, separators, numbers, carriage returns, NUL and 0xFF
  // bytes, and a 90-character run past the line limit. They also include option lines that change
  // the separators partway through the input.
  static const std::string kPieces[] = {"\"",
                                        "\"\"",
                                        "*(",
                                        "*/",
                                        ")",
                                        "/",
                                        "(",
                                        "=",
                                        ",",
                                        ",,",
                                        ";",
                                        "$",
                                        "+",
                                        " ",
                                        "   ",
                                        "*",
                                        "**",
                                        "*=",
                                        "*+",
                                        "*=2",
                                        "*=3+1",
                                        "*=2-0.5",
                                        "*+2",
                                        "*+1",
                                        "*2",
                                        "*0",
                                        "-",
                                        ".",
                                        "E",
                                        "1",
                                        "12",
                                        "1.5",
                                        "9E38",
                                        "ABC",
                                        "}",
                                        "\r",
                                        std::string(1, '\0'),
                                        "\xff",
                                        "*(SET SEMI=NULL)",
                                        "*(SET COMMA=;)",
                                        "*(SET QUOTES=*)",
                                        "*(SET BLANK=,)",
                                        "*(SET DOLLAR=$)",
                                        "*(SET SEMI=;)",
                                        "*(SET COMMA=,)",
                                        "*(SET BLANK= )",
                                        "*(SET QUOTES=\")",
                                        std::string(90, 'L')};
  std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<int> length(0, 30);
  std::string input;
  for (int line = 0; line < lines; ++line) {
    const int pieces = length(random);
    for (int n = 0; n < pieces; ++n) input += kPieces[piece(random)];
    input += '\n';
  }
  return input;
}

TEST(LexerRobustness, RandomInputKeepsTheLimitsAndReachesTheEnd) {
  // A fixed seed makes every round repeatable.
  std::mt19937 random(20261212);
  for (int round = 0; round < 40; ++round) {
    const std::string input = random_input(random, 200);
    testing::LexerFixture fixture(input, /*echo=*/round % 2 == 0);
    Context& ctx = *fixture.ctx;
    bool reached_end = false;
    // Rounds alternate echo on and off, and every third round uses the quiet mode. The cap of
    // 100000 records makes an input that never reaches its end fail the test instead of looping.
    for (int record = 0; record < 100000 && !reached_end; ++record) {
      Word ierr = 0;
      LXLREC(ctx.lexer, ctx.platform, {}, 0, round % 3 == 0 ? 1 : 0, ierr);
      ASSERT_GE(ctx.lexer.items.item_count, 0);
      ASSERT_LE(ctx.lexer.items.item_count, kMaxItems);
      // next_free_char may stand one past the last position of a full record, hence the + 1.
      ASSERT_LE(ctx.lexer.items.next_free_char, kTextCharsPerRecord + 1);
      for (int item = 1; item <= LXITEM(ctx.lexer); ++item) {
        if (LXID(ctx.lexer, item) != kTypeText) continue;
        // A text item's int_values entry holds the word where its characters start, counted from
        // 1; at four characters per word, word 3 starts at character 9.
        const int start = (ctx.lexer.items.int_values[item - 1] - 1) * 4 + 1;
        ASSERT_GE(start, 1);
        ASSERT_LE(start - 1 + LXLENC(ctx.lexer, item), kTextCharsPerRecord);
      }
      // The end counts as reached only when the record is EOF and generation_pending reports
      // nothing more.
      reached_end = LXID(ctx.lexer, 1) == kTypeEof && !generation_pending(ctx.lexer);
    }
    EXPECT_TRUE(reached_end) << "round " << round;
  }
}

}  // namespace
}  // namespace zel
