/*
 * Checks the routines that work on text packed four characters to a Word, with positions counted
 * from 1. Characters are read and written one at a time, runs are moved and filled, and text is
 * packed, unpacked, compared and formatted from integers. Positions outside an array read as
 * blanks and are never written.
 */
#include "ground/packed_text.h"

#include <gtest/gtest.h>

#include <array>

namespace zel {
namespace {

// Returns the width characters starting at start, with blanks shown as '_' so padding can be seen.
// For start 2 and width 5, six characters are unpacked and positions 2 to 6 are kept.
std::string with_underscores(std::span<const Word> text, int start, int width) {
  std::string s = unpack_text(text, start + width - 1).substr(start - 1);
  for (char& c : s) {
    if (c == ' ') c = '_';
  }
  return s;
}

// GETT returns the character at position 5 as a Word that equals make_word("E"), and PUTT writes
// that Word back at position 1.
TEST(PackedText, GettAndPuttWorkOnSingleCharacters) {
  std::array<Word, 2> text{};
  pack_text("ABCDEFGH", text);
  const Word e = GETT(text, 5);
  EXPECT_EQ(e, make_word("E"));
  PUTT(text, 1, e);
  EXPECT_EQ(unpack_text(text, 8), "EBCDEFGH");
}

TEST(PackedText, StrmovAndFilchRespectCountsAndBoundaries) {
  std::array<Word, 3> text{};
  pack_text("ABCDEFGHIJKL", text);
  // A count of zero or a negative count moves nothing; likewise FILCH with a count of zero. FILCH
  // from 7 with a count of 3 fills positions 7 to 9.
  STRMOV(std::span<const Word>(text), 1, 0, text, 5);
  STRMOV(std::span<const Word>(text), 1, -2, text, 5);
  EXPECT_EQ(unpack_text(text, 12), "ABCDEFGHIJKL");
  FILCH(text, 7, 0, char_word('*'));
  EXPECT_EQ(unpack_text(text, 12), "ABCDEFGHIJKL");
  FILCH(text, 7, 3, char_word('*'));
  EXPECT_EQ(unpack_text(text, 12), "ABCDEF***JKL");
  // A forward move to a higher place within one array rereads copied characters.
  STRMOV(text, 1, 4, 2);
  EXPECT_EQ(unpack_text(text, 6), "AAAAAF");
  // Positions outside the array are ignored, never written.
  FILCH(text, 12, 10, char_word('#'));
  EXPECT_EQ(unpack_text(text, 12), "AAAAAF***JK#");
}

TEST(PackedText, MovesCopyWholeRunsAndStopAtTheArrayEdges) {
  struct Case {
    const char* what;
    int from;
    int count;
    int to;
    const char* result;  // the 12 characters of the array afterwards
  };
  // Source positions outside the array are copied as blanks. From -1 with a count of 4, positions
  // -1 and 0 become blanks at 5 and 6 and "AB" lands at 7 and 8. From 9 with a count of 6, "IJKL"
  // is followed by two blanks. Target positions past 12 are dropped, so only "ABC" reaches 10 to
  // 12.
  const Case cases[] = {
      {"down within the array, overlapping", 3, 6, 1, "CDEFGHGHIJKL"},
      {"up within the array, not overlapping", 1, 4, 9, "ABCDEFGHABCD"},
      {"up by one, rereading copied characters", 1, 5, 2, "AAAAAAGHIJKL"},
      {"onto itself", 2, 5, 2, "ABCDEFGHIJKL"},
      {"a run past the end of the target", 1, 6, 10, "ABCDEFGHIABC"},
      {"a run past the end of the source", 9, 6, 1, "IJKL  GHIJKL"},
      {"a run from before the start", -1, 4, 5, "ABCD  ABIJKL"},
  };
  for (const Case& c : cases) {
    std::array<Word, 3> text{};
    pack_text("ABCDEFGHIJKL", text);
    STRMOV(text, c.from, c.count, c.to);
    EXPECT_EQ(unpack_text(text, 12), c.result) << c.what;
  }
  // Between two arrays, and filling up to the last position only.
  std::array<Word, 2> from{};
  pack_text("12345678", from);
  std::array<Word, 3> to{};
  pack_text("ABCDEFGHIJKL", to);
  // Positions 3 to 6 of from, "3456", go to positions 8 to 11 of to, and the rest of to is kept.
  STRMOV(from, 3, 4, to, 8);
  EXPECT_EQ(unpack_text(to, 12), "ABCDEFG3456L");
  // Position 0 is outside the array and is skipped, so only positions 1 and 2 get '-'.
  FILCH(to, 0, 3, char_word('-'));
  EXPECT_EQ(unpack_text(to, 12), "--CDEFG3456L");
}

TEST(PackedText, PackingCutsOrPadsToTheWords) {
  std::array<Word, 2> text{};
  // Ten characters are cut to the eight that two words hold. A shorter text is padded with blanks
  // through the last word.
  pack_text("ABCDEFGHIJ", text);
  EXPECT_EQ(unpack_text(text, 8), "ABCDEFGH");
  pack_text("AB", text);
  EXPECT_EQ(text[0], make_word("AB  "));
  EXPECT_EQ(text[1], kBlankWord);
  // Positions beyond the array read as blanks.
  EXPECT_EQ(unpack_text(text, 10), "AB        ");
  EXPECT_EQ(unpack_text(text, 0), "");
}

TEST(PackedText, PackedPairsSplitAndJoin) {
  Word hi = 0, lo = 0, packed = 0;
  // The value splits as hi·100000 + lo: 1200345 gives 12 and 345, and 99999 gives 0 and 99999.
  ITOH(hi, lo, 1200345);
  EXPECT_EQ(hi, 12);
  EXPECT_EQ(lo, 345);
  HTOI(12, 345, packed);
  EXPECT_EQ(packed, 1200345);
  ITOH(hi, lo, 99999);
  EXPECT_EQ(hi, 0);
  EXPECT_EQ(lo, 99999);
}

TEST(PackedText, NamesCompareAllEightCharacters) {
  // A short name is padded with blanks, so "ABC" equals "ABC     ". The comparison is
  // case-sensitive.
  EXPECT_TRUE(EQ(make_name8("ABC"), make_name8("ABC     ")));
  EXPECT_FALSE(EQ(make_name8("ABCDEFGH"), make_name8("ABCDEFGX")));
  EXPECT_TRUE(NE(make_name8("abc"), make_name8("ABC")));
}

TEST(PackedText, ItocWritesRightAlignedOrBlanks) {
  struct Case {
    Word value;
    int width;
    Word err;
    const char* field;
  };
  // The number is right-aligned and blank-padded. Whatever the width, at most nine characters are
  // written: 999999999 and -99999999 fit, while -123456789 fails even in a field of ten. On
  // failure err is 1 and the field is all blanks. A width of 0 also fails.
  const Case cases[] = {
      {42, 5, 0, "___42"},
      {-42, 5, 0, "__-42"},
      {0, 5, 0, "____0"},
      {123456, 5, 1, "_____"},
      {1000000000, 12, 1, "____________"},
      {-12345678, 10, 0, "_-12345678"},
      {-123456789, 10, 1, "__________"},
      {-2147483647 - 1, 12, 1, "____________"},
      {2147483647, 12, 1, "____________"},
      {999999999, 9, 0, "999999999"},
      {-99999999, 9, 0, "-99999999"},
      {7, 0, 1, ""},
  };
  for (const Case& c : cases) {
    std::array<Word, 4> text{};
    pack_text("XXXXXXXXXXXXXXXX", text);
    // err starts at -1 so the test can see that ITOC sets it in every case.
    Word err = -1;
    ITOC(text, 2, c.width, c.value, err);
    EXPECT_EQ(err, c.err) << c.value;
    EXPECT_EQ(with_underscores(text, 2, c.width), c.field) << c.value;
    // Position 1, just before the field, is never touched.
    EXPECT_EQ(char_at(text, 1), 'X');
  }
  // A field that runs past the array keeps the digits that fall inside it.
  std::array<Word, 1> short_text{};
  pack_text("XXXX", short_text);
  Word err = -1;
  // The field covers positions 2 to 6, so "12" would go to 5 and 6, outside the four characters.
  // Those digits are dropped, err stays 0, and positions 2 to 4 become blanks.
  ITOC(short_text, 2, 5, 12, err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(unpack_text(short_text, 4), "X   ");
  ITOC(short_text, 1, 4, -12, err);
  EXPECT_EQ(unpack_text(short_text, 4), " -12");
}

}  // namespace
}  // namespace zel
