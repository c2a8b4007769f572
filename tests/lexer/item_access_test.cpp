/*
 * Checks the lexer's item accessors on one record that LXLREC has already scanned in the fixture.
 * The accessors cover type and value lookups, lengths in characters and words, single words and
 * characters, copies into a packed buffer, and keyword matching. Item indices 0 and 9 lie outside
 * the eight items and check the blank or zero answers.
 */
#include "lexer/item_access.h"

#include <gtest/gtest.h>

#include <array>

#include "support/lexer_test_support.h"

namespace zel {
namespace {

using testing::LexerFixture;

// The record: 1 "SELECT", 2 "ABC", 3 integer 5, 4 real 2.5, 5 a 9-character
// text, 6 null, 7 "IS", 8 "TOLERANCE".
class ItemAccess : public ::testing::Test {
 protected:
  // Two commas with nothing between them make item 6 a null, so this line yields the eight items
  // listed above.
  ItemAccess() : fixture("SELECT ABC 5 2.5 NINECHARS,,IS TOLERANCE\n") {
    // The record must be scanned before any test reads items, and the constructor runs before
    // every test.
    LXLREC(ctx().lexer, ctx().platform);
  }
  const Context& ctx() const { return *fixture.ctx; }
  Context& ctx() { return *fixture.ctx; }
  LexerFixture fixture;
};

TEST_F(ItemAccess, TypesAndValues) {
  EXPECT_EQ(LXITEM(ctx().lexer), 8);
  // An index below 1 or above the item count gives kBlankWord, not a failure.
  EXPECT_EQ(LXID(ctx().lexer, 0), kBlankWord);
  EXPECT_EQ(LXID(ctx().lexer, 9), kBlankWord);
  EXPECT_EQ(LXID(ctx().lexer, 1), kTypeText);
  EXPECT_EQ(LXID(ctx().lexer, 6), kTypeNull);
  // LXIREC gives a value only for an integer item; a real or a text gives 0.
  EXPECT_EQ(LXIREC(ctx().lexer, 3), 5);
  EXPECT_EQ(LXIREC(ctx().lexer, 4), 0);  // a real
  EXPECT_EQ(LXIREC(ctx().lexer, 1), 0);  // a text
  EXPECT_EQ(RXREC(ctx().lexer, 4), 2.5f);
  EXPECT_EQ(RXREC(ctx().lexer, 3), 0.0f);  // an integer yields 0.0, not its value
  EXPECT_TRUE(item_is_text(ctx().lexer, 2));
  EXPECT_TRUE(item_is_int(ctx().lexer, 3));
  EXPECT_TRUE(item_is_real(ctx().lexer, 4));
  EXPECT_FALSE(item_is_text(ctx().lexer, 9));
}

TEST_F(ItemAccess, LengthsWordsAndCharacters) {
  struct Case {
    int item;
    Word chars;
    Word words;
  };
  // Characters count only for texts, and a text takes one word per four characters, rounded up: 6
  // gives 2 and 9 gives 3. An integer, a real or a null has 0 characters and 1 word, and an item
  // out of range has none.
  for (const Case& c : {Case{1, 6, 2}, Case{2, 3, 1}, Case{3, 0, 1}, Case{4, 0, 1}, Case{5, 9, 3},
                        Case{6, 0, 1}, Case{0, 0, 0}, Case{9, 0, 0}}) {
    EXPECT_EQ(LXLENC(ctx().lexer, c.item), c.chars) << "item " << c.item;
    EXPECT_EQ(LXLENW(ctx().lexer, c.item), c.words) << "item " << c.item;
  }
  // Word and character positions count from 1; position 0, a position past the end, or a non-text
  // item gives a blank.
  EXPECT_EQ(LXWREC(ctx().lexer, 5, 1), make_word("NINE"));
  EXPECT_EQ(LXWREC(ctx().lexer, 5, 3), make_word("S"));  // the last word is blank-padded
  EXPECT_EQ(LXWREC(ctx().lexer, 5, 4), kBlankWord);
  EXPECT_EQ(LXWREC(ctx().lexer, 5, 0), kBlankWord);
  EXPECT_EQ(LXWREC(ctx().lexer, 3, 1), kBlankWord);
  EXPECT_EQ(LXCREC(ctx().lexer, 2, 3), char_word('C'));
  EXPECT_EQ(LXCREC(ctx().lexer, 2, 4), char_word(' '));
  EXPECT_EQ(LXCREC(ctx().lexer, 2, 0), char_word(' '));
  EXPECT_EQ(LXCREC(ctx().lexer, 3, 1), char_word(' '));
}

TEST_F(ItemAccess, LxsrecCopiesAndPadsExactlyNcharPositions) {
  std::array<Word, 4> buffer{};
  pack_text("################", buffer);
  // The arguments are item 2 from character 1, 8 positions, into the buffer at position 1. The
  // three characters of ABC are followed by five blanks, and the positions after 8 keep their #.
  LXSREC(ctx().lexer, 2, 1, 8, buffer, 1);
  EXPECT_EQ(unpack_text(buffer, 16), "ABC     ########");
  pack_text("################", buffer);
  // Characters 5 to 7 of NINECHARS are C, H and A, written at positions 2 to 4.
  LXSREC(ctx().lexer, 5, 5, 3, buffer, 2);
  EXPECT_EQ(unpack_text(buffer, 16), "#CHA############");
  pack_text("################", buffer);
  LXSREC(ctx().lexer, 2, 4, 2, buffer, 3);   // starts past the end of the item
  LXSREC(ctx().lexer, 3, 1, 2, buffer, 6);   // not a text
  LXSREC(ctx().lexer, 2, 1, 2, buffer, 15);  // runs past the buffer: cut, never written outside
  // The three calls leave blanks at positions 3 to 4 and 6 to 7 and AB at positions 15 to 16;
  // every other position keeps its #.
  EXPECT_EQ(unpack_text(buffer, 16), "##  #  #######AB");
  EXPECT_EQ(item_name8(ctx().lexer, 1), make_name8("SELECT"));
  EXPECT_EQ(item_name8(ctx().lexer, 3), make_name8(""));
}

TEST_F(ItemAccess, KeywordMatching) {
  LexerFixture words("SE SEL SELECT SELECTS SELX IS ISX TOLERANC TOLERANCES TOL select\n");
  LXLREC(words.ctx->lexer, words.ctx->platform);
  const Name8 select = make_name8("SELECT");
  const Name8 is = make_name8("IS");
  const Name8 tolerance = make_name8("TOLERANC");
  const LexerState& c = words.ctx->lexer;
  // SEL and SELECT match SELECT but SE does not, and TOL and TOLERANC match TOLERANC. An item
  // longer than the given length does not match, nor does one that differs from the keyword.
  EXPECT_FALSE(EQKEYW(c, 1, select, 6));  // too short
  EXPECT_TRUE(EQKEYW(c, 2, select, 6));
  EXPECT_TRUE(EQKEYW(c, 3, select, 6));
  EXPECT_FALSE(EQKEYW(c, 4, select, 6));  // too long
  EXPECT_FALSE(EQKEYW(c, 5, select, 6));
  EXPECT_TRUE(EQKEYW(c, 6, is, 2));
  EXPECT_FALSE(EQKEYW(c, 7, is, 2));
  EXPECT_TRUE(EQKEYW(c, 8, tolerance, 9));
  EXPECT_FALSE(EQKEYW(c, 9, tolerance, 9));
  EXPECT_TRUE(EQKEYW(c, 10, tolerance, 9));
  EXPECT_FALSE(EQKEYW(c, 11, select, 6));  // case is significant
  // LFIND searches the fixture's own record from the first given item over the given count, and
  // gives the first matching item or 0.
  EXPECT_EQ(LFIND(ctx().lexer, 1, 8, is, 2), 7);
  EXPECT_EQ(LFIND(ctx().lexer, 3, 4, is, 2), 0);  // looks at items 3 to 6 only
  EXPECT_EQ(LFIND(ctx().lexer, 7, 2147483647, is, 2), 7);
  // A start below 1 with a count of 20 still reaches TOLERANCE at item 8.
  EXPECT_EQ(LFIND(ctx().lexer, -5, 20, tolerance, 9), 8);
}

}  // namespace
}  // namespace zel
