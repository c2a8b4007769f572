/*
 * Checks how the lexer's special characters and options change, both through option lines of the
 * form *(SET NAME=X) in the input and through direct LXSET calls. An option line takes effect for
 * the lines after it and yields no record. A line of the option shape with an unknown name or
 * value warns with kWarning and changes nothing; lines of any other shape are scanned as comments.
 * The last tests cover the echo and the prompt, whose restore swaps the current and the previous
 * prompt.
 */
#include "lexer/set_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/lexer_test_support.h"

namespace zel {
namespace {

using testing::LexerFixture;
using testing::read_all_records;
using Records = std::vector<std::string>;

const std::string kWarning = " *** WARNING *** DID NOT RECOGNIZE SET COMMAND\n";

TEST(OptionLines, ChangeTheSeparatorsAndAreNeverScanned) {
  LexerFixture fixture(
      "*(SET SEMI=NULL)\n"
      "A;B $ C\n"
      "*(SET SEMI=;)\n"
      "*(SET DOLLAR=NULL)\n"
      "A;B $ C\n"
      "*(SET DOLLAR=$)\n"
      "*(SET COMMA=|)\n"
      "A,B|C||D\n"
      "*(SET COMMA=,)\n"
      "*(SET BLANK=_)\n"
      "A B_C\n"
      "*(SET BLANK= )\n"
      "*(SET QUOTES=')\n"
      "'A \"B' \"C\n"
      "*(SET QUOTES=\")\n"
      "*(SET PLUS=&)\n"
      "&5 +5 5+\n"
      "6\n");
  // With SEMI off, A;B is one item and $ still splits. With DOLLAR off, ; splits and $ is text.
  // With COMMA set to |, || makes a null between C and D. With BLANK set to _, A B is one item.
  // After PLUS=&, &5 reads as the integer 5 while +5 is text.
  EXPECT_EQ(read_all_records(*fixture.ctx),
            (Records{"TEXT:A;B", "TEXT:C", "TEXT:A", "TEXT:B TEXT:$ TEXT:C",
                     "TEXT:A,B TEXT:C NULL TEXT:D", "TEXT:A B TEXT:C", "TEXT:A \"B TEXT:\"C",
                     "INT:5 TEXT:+5 INT:5 INT:6", "EOF"}));
  EXPECT_EQ(fixture.messages(), "");
}

TEST(OptionLines, UnrecognisedLinesWarnAndChangeNothing) {
  LexerFixture fixture(
      "*(SET XYZ=12)\n"
      "*(SET SEMI=;;)\n"
      "*(SET XYZ=1)\n"  // 12 characters: not an option line but a comment
      "*(SET SEMICOLON=;)\n"
      "*(SET QUOTES NULL)\n"
      "A;B\n");
  EXPECT_EQ(read_all_records(*fixture.ctx), (Records{"TEXT:A", "TEXT:B", "EOF"}));
  EXPECT_EQ(fixture.messages(), kWarning + kWarning + kWarning + kWarning);
}

TEST(OptionLines, OnlyTheOptionShapeIsAnOptionLine) {
  // 12 and 19 characters long, or not ending in ")": scanned as usual (a
  // comment and what follows it).
  LexerFixture fixture(
      "*(SET SEMI=)\n"
      "*(SET DOLLAR=NULL) \n"
      "*(SET DOLLAR=NULL)X\n"
      "*(SET COMMA=NULL )\n");
  // The first three lines are comments, so the X after the third one's ) is the only item.
  EXPECT_EQ(read_all_records(*fixture.ctx), (Records{"TEXT:X", "EOF"}));
  EXPECT_EQ(fixture.messages(), kWarning);  // the last line has the shape, with a bad value
}

TEST(OptionLines, EchoOnAndOff) {
  LexerFixture fixture("*(SET ECHO ON)\nA\n*(SET ECHO OFF)\nB\n");
  EXPECT_EQ(read_all_records(*fixture.ctx), (Records{"TEXT:A", "TEXT:B", "EOF"}));
  const std::string blanks(79, ' ');
  // Only the lines between ON and OFF are echoed, and that includes the OFF line itself.
  EXPECT_EQ(fixture.messages(), " INPUT LINE ... A" + blanks + "\n INPUT LINE ... *(SET ECHO OFF)" +
                                    std::string(65, ' ') + "\n");
}

TEST(SetOption, SpecialCharactersAndEcho) {
  LexerFixture fixture("A$B;C D,,E +\nF\nG\n");
  Context& ctx = *fixture.ctx;
  // kCharOff turns $ and the comma off, and SEMI becomes /. After the PLUS change, a + ending a
  // line no longer continues the record.
  LXSET(ctx.lexer, make_word("DOLL"), kCharOff);
  LXSET(ctx.lexer, make_word("SEMI"), make_word("/"));
  LXSET(ctx.lexer, make_word("COMM"), kCharOff);
  LXSET(ctx.lexer, make_word("PLUS"), make_word("-0-"));
  LXSET(ctx.lexer, make_word("XXXX"), make_word("/"));     // ignored
  LXSET(ctx.lexer, make_word("ECHO"), make_word("MAYB"));  // neither ON nor OFF: unchanged
  // The echo stayed off, since no message was written.
  EXPECT_EQ(read_all_records(ctx, 2), (Records{"TEXT:A$B;C TEXT:D,,E TEXT:+", "TEXT:F"}));
  EXPECT_EQ(fixture.messages(), "");
  LXSET(ctx.lexer, make_word("ECHO"), make_word("ON"));
  LXSET(ctx.lexer, make_word("OTPT"), 0);  // no message unit: no echo
  LXLREC(ctx.lexer, ctx.platform);
  EXPECT_EQ(fixture.messages(), "");
}

TEST(SetOption, PromptAndItsRestore) {
  LexerFixture fixture("");
  Context& ctx = *fixture.ctx;
  LXCONS(ctx.lexer);
  // Right after LXCONS, PRES leaves the prompt at kPrompt.
  LXSET(ctx.lexer, make_word("PRES"), 0);  // no previous prompt after LXCONS
  EXPECT_EQ(current_prompt(ctx.lexer), LexerFixture::kPrompt);
  LXSET(ctx.lexer, make_word("PROM"), make_word("D>"));
  // The prompt keeps only the first two characters of H>XY.
  LXSET(ctx.lexer, make_word("PROM"), make_word("H>XY"));
  EXPECT_EQ(current_prompt(ctx.lexer), "H>");
  LXSET(ctx.lexer, make_word("PRES"), 0);
  EXPECT_EQ(current_prompt(ctx.lexer), "D>");
  LXSET(ctx.lexer, make_word("PRES"), 0);
  EXPECT_EQ(current_prompt(ctx.lexer), "H>");
}

}  // namespace
}  // namespace zel
