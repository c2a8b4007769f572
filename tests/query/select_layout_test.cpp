// SELPAR against a catalogue built through the storage routines: the
// positions, widths and headers it lays out, and its messages.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "context.h"
#include "io/console.h"
#include "lexer/record_scanner.h"
#include "lexer/set_options.h"
#include "query/select.h"
#include "report/row_format.h"
#include "storage/attribute_table.h"
#include "storage/database_files.h"
#include "storage/relation_table.h"
#include "support/scratch_folder.h"

namespace zel {
namespace {

struct AttributeShape {
  const char* name;
  Word type;
  Word length;
};

// Relation R of one attribute of every shape, in a new database.
const std::vector<AttributeShape> kAttributes = {
    {"A", kTypeInteger, 1},         {"B", kTypeRealValue, 1},
    {"T", kTypeTextValue, 2000005}, {"V", kTypeIntVector, 300003},
    {"M", kTypeRealMatrix, 200006}, {"VV", kTypeRealVector, 0},
    {"VT", kTypeTextValue, 0},      {"LONGNAME", kTypeDoubleVector, 200004},
    {"VM", kTypeIntMatrix, 300000},
};

class SelectLayoutTest : public ::testing::Test {
 protected:
  // Runs SELPAR on COMMAND with the terminal's width; returns the messages.
  std::string lay_out(const std::string& command, Word width = 78) {
    auto console = std::make_unique<StringConsole>(command + "\n");
    StringConsole* out = console.get();
    ctx_ = std::make_unique<Context>(std::move(console), scratch_.path());
    Context& ctx = *ctx_;
    LXCONS(ctx.lexer);
    LXSET(ctx.lexer, make_word("ECHO"), make_word("OFF"));
    LXSET(ctx.lexer, make_word("PROM"), kBlankWord);
    make_relation(ctx);
    LXLREC(ctx.lexer, ctx.platform);
    EXPECT_EQ(LOCREL(ctx.storage, make_name8("R")), 0);
    ctx.report.layout.line_width = width;
    const std::size_t before = out->output().size();
    SELPAR(ctx, false);
    std::string messages = out->output().substr(before);
    for (std::size_t pos; (pos = messages.find("  ")) == 0;) messages.erase(pos, 2);
    return messages;
  }

  const SelectLayout& layout() const { return ctx_->report.layout; }

  std::string header(int line) const {
    const auto& words = line == 1 ? layout().header_line1 : layout().header_line2;
    std::string text = unpack_text(words, kLayoutLineWords * kCharsPerWord);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  std::vector<Word> column_field(const std::array<Word, kMaxColumns>& field) const {
    return std::vector<Word>(field.begin(), field.begin() + layout().column_count);
  }

 private:
  void make_relation(Context& ctx) {
    ZLOPEN(ctx.storage, ctx.platform, make_name8("SEL"));
    ctx.storage.db.open = 1;
    CurrentRelation& relation = ctx.storage.current_relation;
    relation = CurrentRelation{};
    relation.name = make_name8("R");
    relation.attribute_count = static_cast<Word>(kAttributes.size());
    RELADD(ctx.storage);
    ATTNEW(ctx.storage, relation.name, relation.attribute_count);
    Word column = 1;
    for (const AttributeShape& shape : kAttributes) {
      CurrentAttribute& attribute = ctx.storage.current_attribute;
      attribute = CurrentAttribute{};
      attribute.name = make_name8(shape.name);
      attribute.relation = relation.name;
      attribute.column = column;
      attribute.length = shape.length;
      attribute.type = shape.type;
      ATTADD(ctx.storage);
      const Word words = shape.length % kPackedPairRadix;
      column += words == 0 ? 1 : words;
    }
  }

  testing_support::ScratchFolder scratch_{"select"};
  std::unique_ptr<Context> ctx_;
};

using Words = std::vector<Word>;

TEST_F(SelectLayoutTest, ColumnsFollowTwoPositionsApart) {
  EXPECT_EQ(lay_out("SELECT A B FROM R"), "");
  EXPECT_EQ(column_field(layout().column_start), (Words{2, 12}));
  EXPECT_EQ(column_field(layout().column_width), (Words{8, 8}));
  EXPECT_EQ(column_field(layout().attribute_column), (Words{1, 2}));
  EXPECT_EQ(header(1), " A         B");
  EXPECT_EQ(header(2), " --------  --------");
  EXPECT_EQ(layout().line_width, 19);  // the last position used
  // By number, in any order.
  EXPECT_EQ(lay_out("SELECT 2 1 FROM R"), "");
  EXPECT_EQ(header(1), " B         A");
}

TEST_F(SelectLayoutTest, WidthsFollowTheShapes) {
  struct Case {
    const char* command;
    Words widths;
    Words paragraphs;
    Words choices;
    const char* header1;
  };
  const Case cases[] = {
      // TEXT 20, IVEC 3, RMAT 2x3 (6 elements), DVEC 2.
      {"SELECT T V FROM R", {20, 28}, {0, 0}, {0, 0}, " T                     V"},
      {"SELECT M LONGNAME FROM R",
       {58, 18},
       {0, 0},
       {0, 0},
       " M                                                           LONGNAME"},
      // Paragraph widths: elements (numbers) or characters (text) per line.
      {"SELECT M = 3 T = 5 FROM R", {28, 5}, {3, 5}, {0, 0}, " M                             T"},
      // Variable length: 4 elements or 40 characters to a line by default,
      // the dimensions shown before the name in columns of 20 or more.
      {"SELECT VV VT FROM R",
       {38, 40},
       {4, 40},
       {0, 0},
       " DIM       VV                            VT"},
      {"SELECT VM FROM R", {38}, {4}, {0}, "  ROW COL  VM"},
      {"SELECT VV = 1 FROM R", {8}, {1}, {0}, " VV"},
      // Chosen elements take one element's place.
      {"SELECT V(3) M(2 1) VV(9) FROM R",
       {10, 10, 10},
       {0, 0, 4},
       {3, 200001, 9},
       " V           M           VV"},
      // Names are cut to the column width.
      {"SELECT A T = 3 LONGNAME(1) FROM R",
       {8, 3, 10},
       {0, 3, 0},
       {0, 0, 1},
       " A         T    LONGNAME"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lay_out(c.command, 132), "") << c.command;
    EXPECT_EQ(column_field(layout().column_width), c.widths) << c.command;
    EXPECT_EQ(column_field(layout().paragraph_width), c.paragraphs) << c.command;
    EXPECT_EQ(column_field(layout().element_choice), c.choices) << c.command;
    EXPECT_EQ(header(1), c.header1) << c.command;
  }
}

TEST_F(SelectLayoutTest, AllTakesTheStoredOrderUntilTheLineIsFull) {
  EXPECT_EQ(lay_out("SELECT ALL FROM R", 132), " -WARNING- LINE TRUNCATED\n");
  // A(8) B(8) T(20) V(28) M(58); VV would start too near the end.
  EXPECT_EQ(column_field(layout().column_start), (Words{2, 12, 22, 44, 74}));
  EXPECT_EQ(column_field(layout().column_width), (Words{8, 8, 20, 28, 58}));
  EXPECT_EQ(layout().line_width, 131);
  // The last column is cut to the line.
  EXPECT_EQ(lay_out("SELECT M LONGNAME FROM R"), " -WARNING- LINE TRUNCATED\n");
  EXPECT_EQ(column_field(layout().column_width), (Words{58, 17}));
  EXPECT_EQ(layout().line_width, 78);
  // A paragraph width too large for any line is cut to the line as well.
  for (const char* command : {"SELECT A = 2147483647 FROM R", "SELECT V = 1000000000 FROM R",
                              "SELECT T = 2147483647 FROM R"}) {
    EXPECT_EQ(lay_out(command), " -WARNING- LINE TRUNCATED\n") << command;
    EXPECT_EQ(column_field(layout().column_width), (Words{77})) << command;
  }
  // A column that would start too near the end of the line is dropped.
  EXPECT_EQ(lay_out("SELECT A B T A FROM R", 50), " -WARNING- LINE TRUNCATED\n");
  EXPECT_EQ(layout().column_count, 3);
  EXPECT_EQ(layout().line_width, 41);
}

TEST_F(SelectLayoutTest, FaultsLeaveNoColumns) {
  const std::string syntax = " -ERROR- SYNTAX IS INCORRECT FOR THE COMMAND\n";
  struct Case {
    const char* command;
    std::string messages;
  };
  const Case cases[] = {
      {"SELECT A X FROM R",
       " -ERROR- ATTRIBUTE X        IS NOT IN THE RELATION R       \n" + syntax},
      {"SELECT 0 FROM R", " -ERROR- IMPROPER INTEGER ATTRIBUTE SPECIFICATION\n" + syntax},
      {"SELECT 10 FROM R", " -ERROR- IMPROPER INTEGER ATTRIBUTE SPECIFICATION\n" + syntax},
      {"SELECT A(1) FROM R",
       " -ERROR- ATTRIBUTE MUST BE VEC OR MAT FOR FOLLOWING PARENS\n" + syntax},
      {"SELECT T(1) FROM R",
       " -ERROR- ATTRIBUTE MUST BE VEC OR MAT FOR FOLLOWING PARENS\n" + syntax},
      {"SELECT V(1 FROM R", " -ERROR- COULDN'T FIND CLOSING PAREN\n" + syntax},
      {"SELECT V(1 2 3) FROM R", " -ERROR- COULDN'T FIND CLOSING PAREN\n" + syntax},
      {"SELECT V(1 2) FROM R", " -ERROR- NUMBER OF DIMENSIONS MISMATCH\n" + syntax},
      {"SELECT M(1) FROM R", " -ERROR- NUMBER OF DIMENSIONS MISMATCH\n" + syntax},
      {"SELECT V(0) FROM R", " -ERROR- ROW/COL MUST BE POSITIVE INTEGERS\n" + syntax},
      {"SELECT M(1 X) FROM R", " -ERROR- ROW/COL MUST BE POSITIVE INTEGERS\n" + syntax},
      {"SELECT V(1.0) FROM R", " -ERROR- ROW/COL MUST BE POSITIVE INTEGERS\n" + syntax},
      {"SELECT V(4) FROM R", " -ERROR- REQUESTED ELEMENT OUT OF RANGE\n" + syntax},
      {"SELECT M(3 1) FROM R", " -ERROR- REQUESTED ELEMENT OUT OF RANGE\n" + syntax},
      {"SELECT M(2 4) FROM R", " -ERROR- REQUESTED ELEMENT OUT OF RANGE\n" + syntax},
      {"SELECT T = X FROM R", " -ERROR- IMPROPER PARAGRAPH SPECIFICATION\n" + syntax},
      {"SELECT T = -1 FROM R", " -ERROR- IMPROPER PARAGRAPH SPECIFICATION\n" + syntax},
      {"SELECT T = FROM R", " -ERROR- IMPROPER PARAGRAPH SPECIFICATION\n" + syntax},
      {"SELECT A A A A A A A A A A A A A A A A A A A A A FROM R", " -WARNING- LINE TRUNCATED\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lay_out(c.command, 132), c.messages) << c.command;
    if (c.messages != " -WARNING- LINE TRUNCATED\n") {
      EXPECT_EQ(layout().column_count, 0) << c.command;
    }
  }
  // Twenty-one narrow columns fit the line but not the layout.
  std::string command = "SELECT";
  for (int k = 0; k < 21; ++k) command += k == 10 ? " T=1+\n" : " T=1";
  EXPECT_EQ(lay_out(command + " FROM R", 132),
            " -ERROR- ILLEGAL NUMBER OF ATTRIBUTES (MAX 20)\n" + syntax);
  EXPECT_EQ(layout().column_count, 0);
  // Variable-length values are not checked against a fixed size.
  EXPECT_EQ(lay_out("SELECT VV(500) VM(7 9) FROM R"), "");
  EXPECT_EQ(column_field(layout().element_choice), (Words{500, 700009}));
}

TEST_F(SelectLayoutTest, AnItemWithABlankNameTakesTheFirstAttribute) {
  // Searched by name, a blank name matches any attribute of the relation.
  for (const char* command : {"SELECT \"\" FROM R", "SELECT 1.5 FROM R"}) {
    EXPECT_EQ(lay_out(command), "") << command;
    EXPECT_EQ(column_field(layout().attribute_column), (Words{1})) << command;
    EXPECT_EQ(header(1), " A") << command;
  }
}

}  // namespace
}  // namespace zel
