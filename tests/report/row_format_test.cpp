#include "report/row_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "context.h"
#include "report/output_lines.h"
#include "storage/attribute_table.h"

namespace zel {
namespace {

Word real_word(float x) {
  return std::bit_cast<Word>(x);
}

std::vector<Word> packed(const std::string& s) {
  std::vector<Word> words(words_for_chars(static_cast<int>(s.size())));
  pack_text(s, words);
  return words;
}

// One column laid out as SELPAR lays it, at position 2 of the line.
struct ColumnShape {
  Word type;
  Word element_count;
  Word width;
  Word paragraph = 0;
  Word rows = 0;
  bool variable = false;
  Word choice = 0;
};

class RowFormat : public ::testing::Test {
 protected:
  Context ctx{std::make_unique<StringConsole>("")};

  void lay_out(const ColumnShape& shape) {
    SelectLayout& layout = ctx.report.layout;
    layout.column_count = 1;
    layout.column_start[0] = 2;
    layout.element_width[0] = is_text_type(shape.type) ? 1 : 8;
    layout.column_width[0] = shape.width;
    layout.paragraph_width[0] = shape.paragraph;
    layout.column_type[0] = shape.type;
    layout.element_count[0] = shape.element_count;
    layout.row_count[0] = shape.rows;
    layout.col_count[0] = shape.rows != 0 ? shape.element_count / shape.rows : 0;
    layout.variable_length[0] = shape.variable ? 1 : 0;
    layout.element_choice[0] = shape.choice;
  }

  // The lines column 1 makes of DATA, trailing blanks dropped, at most 20.
  std::vector<std::string> lines_of(std::span<const Word> data) {
    SelectLayout& layout = ctx.report.layout;
    layout.next_element[0] = 1;
    std::vector<std::string> lines;
    Word done = 0;
    while (done == 0 && lines.size() < 20) {
      pack_text("", layout.output_line);
      SELOUT(ctx, data, 1, done);
      std::string line = unpack_text(layout.output_line, kLayoutLineWords * 4);
      line.erase(line.find_last_not_of(' ') + 1);
      lines.push_back(line);
    }
    return lines;
  }
};

using Lines = std::vector<std::string>;

TEST_F(RowFormat, SelputWritesOneElement) {
  struct Case {
    Word value;
    Word type;
    int width;
    const char* expected;
  };
  const Case cases[] = {
      {42, kTypeInteger, 8, "______42"},
      {-7, kTypeIntVector, 8, "______-7"},
      {123456789, kTypeInteger, 8, "********"},
      {real_word(1234.5f), kTypeRealValue, 8, "1234.5__"},
      {real_word(-2.5f), kTypeDoubleMatrix, 8, "-2.5____"},
      {kNullValue, kTypeRealValue, 8, "-0-#####"},
      {kNullValue, kTypeInteger, 2, "-0######"},
      {kBlankWord, kTypeInteger, 8, "########"},
  };
  for (const Case& c : cases) {
    std::vector<Word> text = packed("##########");
    SELPUT(c.value, c.type, c.width, 2, text);
    std::string field = unpack_text(text, 9).substr(1);
    for (char& ch : field) {
      if (ch == ' ') ch = '_';
    }
    EXPECT_EQ(field, c.expected) << word_text(c.type) << " " << c.value;
  }
}

TEST_F(RowFormat, FixedTextIsCutAtTheColumnWidth) {
  lay_out({kTypeTextValue, 8, 8});
  EXPECT_EQ(lines_of(packed("HELLO   ")), Lines{" HELLO"});
  lay_out({kTypeTextValue, 12, 5});
  EXPECT_EQ(lines_of(packed("ABCDEFGHIJKL")), Lines{" ABCDE"});
}

TEST_F(RowFormat, ParagraphTextBreaksAtWordBoundaries) {
  // 100 characters in a column of 40: each piece ends at its last blank
  // (which may stand just after the width); blanks after a break are kept.
  const std::string value =
      "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG AND RUNS AWAY INTO THE DARK "
      "FOREST WHERE NOBODY CAN FIND";
  ASSERT_EQ(value.size(), 100u);
  lay_out({kTypeTextValue, 100, 40, 40});
  EXPECT_EQ(lines_of(packed(value)),
            (Lines{" THE QUICK BROWN FOX JUMPS OVER THE LAZY",
                   " DOG AND RUNS AWAY INTO THE DARK FOREST", " WHERE NOBODY CAN FIND"}));
  // No blank more than 4 characters into the piece: cut hard.
  lay_out({kTypeTextValue, 14, 5, 5});
  EXPECT_EQ(lines_of(packed("AB CDEFGHIJKLM")), (Lines{" AB CD", " EFGHI", " JKLM"}));
  // Only blanks after the piece: the column ends there.
  lay_out({kTypeTextValue, 12, 6, 6});
  EXPECT_EQ(lines_of(packed("ABCDE F     ")), (Lines{" ABCDE", " F"}));
  lay_out({kTypeTextValue, 12, 6, 6});
  EXPECT_EQ(lines_of(packed("ABCDEF      ")), (Lines{" ABCDEF"}));
}

TEST_F(RowFormat, VectorsAndScalarsPrintTenPositionsApart) {
  const std::vector<Word> ints = {1, -22, 333};
  lay_out({kTypeIntVector, 3, 28});
  EXPECT_EQ(lines_of(ints), Lines{"        1       -22       333"});
  // A column cut to fewer slots shows the elements that fit.
  lay_out({kTypeIntVector, 3, 18});
  EXPECT_EQ(lines_of(ints), Lines{"        1       -22"});
  // With a paragraph width the rest follows on further lines.
  lay_out({kTypeIntVector, 3, 18, 2});
  EXPECT_EQ(lines_of(ints), (Lines{"        1       -22", "      333"}));
  // Double elements take two words each; the first holds the value as a REAL.
  const std::vector<Word> doubles = {real_word(1.5f), 0, real_word(-0.25f), 0};
  lay_out({kTypeDoubleVector, 2, 18});
  EXPECT_EQ(lines_of(doubles), Lines{" 1.5       -.25"});
  // A null scalar prints -0-; the blank words after a null fixed value print nothing.
  const std::vector<Word> null_vector = {kNullValue, kBlankWord, kBlankWord};
  lay_out({kTypeRealVector, 3, 28});
  EXPECT_EQ(lines_of(null_vector), Lines{" -0-"});
}

TEST_F(RowFormat, VariableVectorsShowTheirCount) {
  const std::vector<Word> six = {1, 2, 3, 4, 5, 6};
  lay_out({kTypeIntVector, 6, 38, 4, 1, true});
  EXPECT_EQ(lines_of(six), (Lines{"      6           1         2         3",
                                  "                  4         5         6"}));
  // A narrow column has no count slot.
  lay_out({kTypeIntVector, 6, 18, 2, 1, true});
  EXPECT_EQ(lines_of(six),
            (Lines{"        1         2", "        3         4", "        5         6"}));
}

TEST_F(RowFormat, MatricesPrintByRows) {
  // 2 rows, 3 columns, stored column after column: (1,1) (2,1) (1,2) ...
  const std::vector<Word> m = {11, 21, 12, 22, 13, 23};
  lay_out({kTypeIntMatrix, 6, 58, 0, 2});
  EXPECT_EQ(lines_of(m), Lines{"       11        12        13        21        22        23"});
  // With a paragraph width every matrix row starts a line, and a row longer
  // than the slots continues on the next.
  lay_out({kTypeIntMatrix, 6, 58, 6, 2});
  EXPECT_EQ(lines_of(m), (Lines{"       11        12        13", "       21        22        23"}));
  lay_out({kTypeIntMatrix, 6, 18, 2, 2});
  EXPECT_EQ(lines_of(m),
            (Lines{"       11        12", "       13", "       21        22", "       23"}));
  // A variable matrix shows its rows and columns in the first slot.
  lay_out({kTypeIntMatrix, 6, 38, 4, 2, true});
  EXPECT_EQ(lines_of(m), (Lines{"    2   3        11        12        13",
                                "                 21        22        23"}));
}

TEST_F(RowFormat, ChosenElementsTakeOneLine) {
  const std::vector<Word> three = {real_word(1.0f), real_word(2.0f), real_word(3.0f)};
  lay_out({kTypeRealVector, 3, 10, 0, 1, true, 2});
  EXPECT_EQ(lines_of(three), Lines{" 2."});
  // Beyond the value's own length (variable length): the null marker.
  lay_out({kTypeRealVector, 3, 10, 0, 1, true, 5});
  EXPECT_EQ(lines_of(three), Lines{" -0-"});
  const std::vector<Word> m = {11, 21, 12, 22, 13, 23};
  lay_out({kTypeIntMatrix, 6, 10, 0, 2, false, 200003});
  EXPECT_EQ(lines_of(m), Lines{"       23"});
  lay_out({kTypeIntMatrix, 6, 10, 0, 2, true, 300001});
  EXPECT_EQ(lines_of(m), Lines{" -0-"});
}

TEST_F(RowFormat, ValuesBeyondTheRowReadAsNull) {
  const std::vector<Word> short_row = {7};
  lay_out({kTypeIntVector, 3, 28});
  EXPECT_EQ(lines_of(short_row), Lines{"        7  -0-       -0-"});
}

TEST(Scanners, IscanAndNscanScanBothWays) {
  const std::vector<Word> s = packed("AB CD  EF");
  const std::vector<Word> set = packed("X C");
  int pos = -1;
  EXPECT_EQ(ISCAN(s, 1, 9, set, 2, 2, pos), 1);  // the blank at 3
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(ISCAN(s, 9, -9, set, 2, 1, pos), 1);  // backwards: the blank at 7
  EXPECT_EQ(pos, 7);
  EXPECT_EQ(ISCAN(s, 4, 2, set, 3, 1, pos), 1);  // C at 4
  EXPECT_EQ(pos, 4);
  EXPECT_EQ(ISCAN(s, 1, 2, set, 2, 2, pos), 0);
  EXPECT_EQ(pos, 0);
  const std::vector<Word> blank = packed(" ");
  EXPECT_EQ(NSCAN(s, 6, 4, blank, 1, 1), 8);
  EXPECT_EQ(NSCAN(s, 7, -3, blank, 1, 1), 5);
  EXPECT_EQ(NSCAN(packed("A       "), 2, 7, blank, 1, 1), 0);
}

TEST(OutputLines, SpoutDropsBlankWordsAndSplitsLongLines) {
  auto console = std::make_unique<StringConsole>("");
  StringConsole& out = *console;
  Context ctx(std::move(console));
  std::vector<Word> line(38);
  pack_text("", line);
  SPOUT(ctx, line, 132);
  EXPECT_EQ(ctx.report.layout.line_written, 0);
  EXPECT_EQ(out.output(), "");

  pack_text(" AB     C", line);
  SPOUT(ctx, line, 132);
  EXPECT_EQ(ctx.report.layout.line_written, 1);
  EXPECT_EQ(out.output(), " AB     C   \n");  // whole words are written

  pack_text(" " + std::string(140, 'X'), line);
  SPOUT(ctx, line, 152);
  EXPECT_EQ(out.output(),
            " AB     C   \n " + std::string(131, 'X') + "\n" + std::string(9, 'X') + "   \n");
  // NCHARS limits the words taken.
  SPOUT(ctx, line, 5);
  EXPECT_EQ(out.output().substr(out.output().size() - 10), "\n XXXXXXX\n");
}

TEST(OutputLines, WrlineMarksContinuationAndClearsTheLine) {
  auto console = std::make_unique<StringConsole>("");
  StringConsole& out = *console;
  Context ctx(std::move(console));
  std::vector<Word> line(20);
  pack_text(" DEFINE X", line);
  Word n = 10;
  WRLINE(ctx, n, 0, line);
  pack_text(" INT", line);
  n = 5;
  WRLINE(ctx, n, 1, line);
  EXPECT_EQ(out.output(), " DEFINE X+  \n INT\n");
  EXPECT_EQ(n, 2);
  EXPECT_EQ(unpack_text(line, 80), std::string(80, ' '));
}

}  // namespace
}  // namespace zel
