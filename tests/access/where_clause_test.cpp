// The WHERE compiler over a small catalogued relation: the condition table a
// clause compiles to, every message, MIN and MAX, the key choice and the
// tolerance moves.
#include "access/where_clause.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "access/condition_table.h"
#include "access/row_search.h"
#include "context.h"
#include "ground/row_value.h"
#include "io/console.h"
#include "lexer/record_scanner.h"
#include "storage/attribute_table.h"
#include "storage/database_files.h"
#include "storage/relation_table.h"
#include "storage/row_storage.h"
#include "support/scratch_folder.h"

namespace zel {
namespace {

Word real_word(float f) {
  return std::bit_cast<Word>(f);
}
// Reads a pool word back as a float, so moved values compare as numbers, not as bits.
float real_of(Word w) {
  return std::bit_cast<float>(w);
}

// Relation R:  X INT (1), Y INT (2), R REAL (3), D DOUB (4-5),
// NAME TEXT 8 (6-7), V IVEC 2 (8-9), T TEXT VAR (10), K INT (11),
// M RVEC 2 (12-13); K, V and M have keys. Relation S: X TEXT 4 (1).
struct AttributeShape {
  const char* name;
  Word column;
  Word length;
  Word type;
  Word key;
};
// A length word holds HI*100000 + LO: NAME's 800002 is eight characters in two words, and V's
// 200002 is two elements in two words. T's 0 marks variable length. A non-zero key is the value
// WHERE copies into search_key when that attribute's condition chooses the key.
const AttributeShape kAttributes[] = {
    {"X", 1, 1, kTypeInteger, 0},           {"Y", 2, 1, kTypeInteger, 0},
    {"R", 3, 1, kTypeRealValue, 0},         {"D", 4, 2, kTypeDouble, 0},
    {"NAME", 6, 800002, kTypeTextValue, 0}, {"V", 8, 200002, kTypeIntVector, 78},
    {"T", 10, 0, kTypeTextValue, 0},        {"K", 11, 1, kTypeInteger, 77},
    {"M", 12, 200002, kTypeRealVector, 79},
};
// R's fixed part is columns 1 to 13 as laid out above; S uses the same row length.
constexpr Word kRowWords = 13;

class WhereTest : public ::testing::Test {
 protected:
  // The first ZLOPEN must create the database. The catalogue of R and S is then entered, and the
  // second ZLOPEN must find an existing database (status 0).
  void SetUp() override {
    auto console = std::make_unique<StringConsole>("");
    console_ = console.get();
    ctx_ = std::make_unique<Context>(std::move(console), scratch_.path());
    LXCONS(ctx_->lexer);
    ZLOPEN(ctx_->storage, ctx_->platform, make_name8("WDB"));
    ASSERT_EQ(ctx_->storage.status, kStatusNewDatabase);
    ctx_->storage.db.owner = make_name8("BOSS");
    ctx_->storage.db.open = 1;
    add_relation("R");
    ATTNEW(ctx_->storage, make_name8("R"), static_cast<Word>(std::size(kAttributes)));
    for (const AttributeShape& shape : kAttributes) {
      CurrentAttribute& attribute = ctx_->storage.current_attribute;
      // Reset so that no field of the previously added attribute carries over to this one.
      attribute = CurrentAttribute{};
      attribute.name = make_name8(shape.name);
      attribute.relation = make_name8("R");
      attribute.column = shape.column;
      attribute.length = shape.length;
      attribute.type = shape.type;
      attribute.key = shape.key;
      ATTADD(ctx_->storage);
    }
    add_relation("S");
    ATTNEW(ctx_->storage, make_name8("S"), 1);
    ctx_->storage.current_attribute = CurrentAttribute{};
    ctx_->storage.current_attribute.name = make_name8("X");
    ctx_->storage.current_attribute.relation = make_name8("S");
    ctx_->storage.current_attribute.column = 1;
    // TEXT 4 in one word, following the same HI*100000 + LO form as NAME.
    ctx_->storage.current_attribute.length = 400001;
    ctx_->storage.current_attribute.type = kTypeTextValue;
    ATTADD(ctx_->storage);
    ctx_->storage.db.changed = 1;
    ZLOPEN(ctx_->storage, ctx_->platform, make_name8("WDB"));
    ASSERT_EQ(ctx_->storage.status, 0);
  }
  void TearDown() override {
    ZLCLOS(ctx_->storage, ctx_->platform);
    ctx_.reset();
  }

  void add_relation(const char* name) {
    ctx_->storage.current_relation = CurrentRelation{};
    ctx_->storage.current_relation.name = make_name8(name);
    ctx_->storage.current_relation.row_length = kRowWords;
    RELADD(ctx_->storage);
  }

  // Appends a row to R: X, R and D given, the rest null.
  void add_row(Word x, float r, bool r_null = false) {
    // Every column starts null before X, R and D are set. The appended words make up T's variable
    // part.
    std::vector<Word> row(kRowWords, kNullValue);
    row[0] = x;
    row[2] = r_null ? kNullValue : real_word(r);
    // D gets R's value as a double, so a MIN over D finds the same -40 as over R.
    if (!r_null) store_double_element(std::span<Word>(row).subspan(3, 2), r);
    // 14 is the 1-based position of the first word after the 13 fixed words, where the three words
    // appended for T begin.
    row[9] = kRowWords + 1;  // T: a null variable text
    row.insert(row.end(), {1, 3, kNullValue});
    // The relation is located and its catalogue entry loaded before the row is chained after
    // last_row. first_row is set only by the first row, and RELPUT writes the changed counts back.
    ASSERT_EQ(LOCREL(ctx_->storage, make_name8("R")), 0);
    Word status = 0;
    RELGET(ctx_->storage, status);
    CurrentRelation& relation = ctx_->storage.current_relation;
    ADDDAT(ctx_->storage, 1, relation.last_row, row, static_cast<Word>(row.size()));
    ASSERT_EQ(ctx_->storage.status, 0);
    if (relation.first_row == 0) relation.first_row = relation.last_row;
    ++relation.row_count;
    RELPUT(ctx_->storage);
  }

  // Compiles the WHERE clause of "SELECT X FROM rel WHERE clause"; returns
  // the messages written. Long records are cut into lines of at most 80
  // characters at blanks, each but the last ending in the continuation mark.
  std::string compile(const std::string& clause, const char* relation = "R") {
    const std::string record = std::string("SELECT X FROM ") + relation + " WHERE " + clause;
    std::string lines;
    std::string line;
    std::size_t start = 0;
    while (start < record.size()) {
      std::size_t end = record.find(' ', start);
      if (end == std::string::npos) end = record.size();
      const std::string word = record.substr(start, end - start);
      // A limit of 77 leaves room for " +", so a broken line is at most 79 characters before it is
      // padded to 80. For example, a line of 75 plus a blank and a three-letter word makes 79,
      // over 77, so it breaks.
      if (!line.empty() && line.size() + 1 + word.size() > 77) {
        line += " +";
        lines += line + std::string(80 - line.size(), ' ');
        line.clear();
      }
      line += (line.empty() ? "" : " ") + word;
      // Skips the blank. After the last word start passes record.size() and the loop ends.
      start = end + 1;
    }
    lines += line + std::string(80 - line.size(), ' ');
    std::vector<Word> text(words_for_chars(static_cast<int>(lines.size())));
    pack_text(lines, text);
    Word ierr = 0;
    LXLREC(ctx_->lexer, ctx_->platform, text, static_cast<int>(lines.size()), 1, ierr);
    EXPECT_EQ(ierr, 0) << record;
    // LOCREL opens the relation and resets its scan. The MIN/MAX test checks this through
    // next_row_id.
    EXPECT_EQ(LOCREL(ctx_->storage, make_name8(relation)), 0);
    const std::size_t before = console_->output().size();
    // Item 5 is the WHERE keyword itself, after SELECT, X, FROM and the relation name. So in "X EQ
    // ABC" the value ABC is item 8, as its fault message shows.
    Word item = 5;
    WHERE(*ctx_, item);
    return console_->output().substr(before);
  }

  const ConditionTable& table() const { return ctx_->access.conditions; }
  // value_start and shape_start are 1-based, so from is moved down by one to index value_pool.
  std::vector<Word> pool(int from, int count) const {
    return {table().value_pool.begin() + (from - 1),
            table().value_pool.begin() + (from - 1 + count)};
  }

  testing_support::ScratchFolder scratch_{"where"};
  StringConsole* console_ = nullptr;
  std::unique_ptr<Context> ctx_;
};

// A single condition on an attribute with no key leaves no key, no row bound, no limit and a
// sequential search.
TEST_F(WhereTest, SimpleEqCondition) {
  EXPECT_EQ(compile("X EQ 5"), "");
  EXPECT_EQ(ctx_->storage.status, 0);
  EXPECT_EQ(table().condition_count, 1);
  EXPECT_EQ(table().connector[0], kConnectorAnd);
  EXPECT_EQ(table().column[0], 1);
  EXPECT_EQ(table().length_word[0], 1);
  EXPECT_EQ(table().base_type[0], kTypeInteger);
  EXPECT_EQ(table().op[0], kOpEq);
  EXPECT_EQ(table().value_count[0], 1);
  EXPECT_EQ(pool(table().value_start[0], 1), std::vector<Word>{5});
  EXPECT_EQ(table().value_shapes[table().shape_start[0] - 1], 1);
  EXPECT_EQ(table().search_key, 0);
  EXPECT_EQ(table().row_bound, kNoRowLimit);
  EXPECT_EQ(table().row_limit, kNoRowLimit);
  EXPECT_EQ(ctx_->storage.scan.search_mode, kSearchSequential);
}

// In every case the first connector is AND. LIMIT and its abbreviation LIM add no condition, yet
// an OR after LIMIT still joins the next condition. EXI, FAI and CONTAINS compile as EXISTS, FAILS
// and EQS. ROWS counts as a condition.
TEST_F(WhereTest, CompiledConditionsTable) {
  struct Case {
    const char* clause;
    Word count;
    std::vector<Word> ops;
    std::vector<Word> connectors;
    std::vector<Word> value_counts;
  } cases[] = {
      {"X EQ 5 6 7", 1, {kOpEq}, {kConnectorAnd}, {3}},
      {"X NE 5 6", 1, {kOpNe}, {kConnectorAnd}, {2}},
      {"X EQ 1 OR Y GT 2 AND R LE 3.0",
       3,
       {kOpEq, kOpGt, kOpLe},
       {kConnectorAnd, kConnectorOr, kConnectorAnd},
       {1, 1, 1}},
      {"X EXISTS AND Y FAILS", 2, {kOpExists, kOpFails}, {kConnectorAnd, kConnectorAnd}, {1, 1}},
      {"X EXI OR Y FAI", 2, {kOpExists, kOpFails}, {kConnectorAnd, kConnectorOr}, {1, 1}},
      {"NAME CONTAINS AB CD", 1, {kOpEqs}, {kConnectorAnd}, {2}},
      {"NAME EQS AB", 1, {kOpEqs}, {kConnectorAnd}, {1}},
      {"X LTA Y", 1, {kOpLta}, {kConnectorAnd}, {1}},
      {"X EQA Y AND Y NEA X", 2, {kOpEqa, kOpNea}, {kConnectorAnd, kConnectorAnd}, {1, 1}},
      {"X EQ 1 LIMIT EQ 5", 1, {kOpEq}, {kConnectorAnd}, {1}},
      {"LIMIT EQ 5 AND X EQ 1", 1, {kOpEq}, {kConnectorAnd}, {1}},
      {"X EQ 1 AND LIMIT EQ 5 OR Y EQ 2", 2, {kOpEq, kOpEq}, {kConnectorAnd, kConnectorOr}, {1, 1}},
      {"LIM EQ 5", 0, {}, {}, {}},
      {"ROWS LT 4", 1, {kOpLt}, {kConnectorAnd}, {1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compile(c.clause), "") << c.clause;
    EXPECT_EQ(ctx_->storage.status, 0) << c.clause;
    EXPECT_EQ(table().condition_count, c.count) << c.clause;
    for (std::size_t k = 0; k < c.ops.size(); ++k) {
      EXPECT_EQ(table().op[k], c.ops[k]) << c.clause << " condition " << k + 1;
      EXPECT_EQ(table().connector[k], c.connectors[k]) << c.clause << " condition " << k + 1;
      EXPECT_EQ(table().value_count[k], c.value_counts[k]) << c.clause << " condition " << k + 1;
    }
  }
}

// Each condition's values are stored in its attribute's form. T's HELLO6 is six characters in two
// words, so its shape is 600002.
TEST_F(WhereTest, ValuesAreStoredInTheirAttributesFormWithTheirShapes) {
  EXPECT_EQ(compile("NAME EQ AB AND V EQ 1 2 AND T EQ HELLO6 AND R GT 1.5"), "");
  // NAME: TEXT 8 padded to its two words, shape = its length word.
  EXPECT_EQ(pool(table().value_start[0], 2), (std::vector<Word>{make_word("AB"), kBlankWord}));
  EXPECT_EQ(table().value_shapes[table().shape_start[0] - 1], 800002);
  EXPECT_EQ(pool(table().value_start[1], 2), (std::vector<Word>{1, 2}));
  EXPECT_EQ(table().value_shapes[table().shape_start[1] - 1], 200002);
  // T: variable text takes the words and characters of the value.
  EXPECT_EQ(pool(table().value_start[2], 2),
            (std::vector<Word>{make_word("HELL"), make_word("O6")}));
  EXPECT_EQ(table().value_shapes[table().shape_start[2] - 1], 600002);
  EXPECT_EQ(real_of(pool(table().value_start[3], 1)[0]), 1.5f);
  // Conditions share neither pool words nor shapes.
  EXPECT_EQ(table().value_start[1], table().value_start[0] + 2);
  EXPECT_EQ(table().value_start[2], table().value_start[1] + 2);
  EXPECT_EQ(table().value_start[3], table().value_start[2] + 2);
  // Each of the four conditions holds one shape, so the fourth one starts at shape 4.
  EXPECT_EQ(table().shape_start[3], 4);
  // EQS keeps each text with its own length.
  EXPECT_EQ(compile("NAME EQS ABCDE XY"), "");
  // EQS gives each text its own length word: ABCDE is five characters in two words and XY two in
  // one. The texts are not padded to NAME's two words, as pool(1, 3) shows.
  EXPECT_EQ(table().value_shapes[0], 500002);
  EXPECT_EQ(table().value_shapes[1], 200001);
  EXPECT_EQ(pool(1, 3), (std::vector<Word>{make_word("ABCD"), make_word("E"), make_word("XY")}));
}

// LT and LE take the number given, and EQ the largest listed. GT and NE take the relation's six
// rows, while GE keeps 9 even past the row count. A ROWS condition ANDed with an attribute
// condition leaves no bound, and two ROWS conditions ORed take the larger.
TEST_F(WhereTest, RowsConditionsSetTheRowBound) {
  for (int k = 0; k < 6; ++k) add_row(k, 1.0f);
  struct Case {
    const char* clause;
    Word bound;
  } cases[] = {
      {"ROWS LT 4", 4},
      {"ROW LE 3", 3},
      {"ROWS EQ 2 5", 5},
      {"ROWS GT 4", 6},
      {"ROWS NE 2", 6},
      {"ROWS GE 9", 9},
      {"ROWS EQ 2 AND X EQ 1", kNoRowLimit},
      {"ROWS EQ 2 OR ROWS EQ 3", 3},
      {"ROWS EQ 2 LIMIT EQ 1", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compile(c.clause), "") << c.clause;
    EXPECT_EQ(table().row_bound, c.bound) << c.clause;
    // A ROWS condition is marked by column 0 and base type 0.
    EXPECT_EQ(table().column[0], 0) << c.clause;
    EXPECT_EQ(table().base_type[0], 0) << c.clause;
  }
}

TEST_F(WhereTest, LimitSetsTheRowLimitWithoutACondition) {
  EXPECT_EQ(compile("X EQ 1 LIMIT EQ 5"), "");
  EXPECT_EQ(table().condition_count, 1);
  EXPECT_EQ(table().row_limit, 5);
  EXPECT_EQ(compile("LIMIT EQ 3"), "");
  EXPECT_EQ(table().condition_count, 0);
  EXPECT_EQ(table().row_limit, 3);
}

// Only a single-valued EQ on a keyed attribute chooses the key, and only when it is the last
// condition joined by AND. A LIMIT after it does not undo the choice.
TEST_F(WhereTest, TheLastConditionJoinedByAndChoosesTheKey) {
  struct Case {
    const char* clause;
    Word key;
  } cases[] = {
      {"K EQ 5", 77},
      {"X EQ 5 AND K EQ 6", 77},
      {"K EQ 5 OR X EQ 6", 0},
      {"X EQ 5 OR K EQ 6", 0},
      {"K EQ 5 6", 0},
      {"K GT 5", 0},
      {"K EQ 5 LIMIT EQ 2", 77},
      {"X EQ 5", 0},
      // A vector's key is looked up by its first element: an RVEC's tree is
      // in real order as its lookup; an IVEC's tree is in real order too,
      // but its INT lookup is not, so it is not searched.
      {"M EQ ( 1.0 2.0 )", 79},
      {"V EQ ( 1 2 )", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compile(c.clause), "") << c.clause;
    EXPECT_EQ(table().search_key, c.key) << c.clause;
    EXPECT_EQ(ctx_->storage.scan.search_mode, c.key != 0 ? kSearchKeyRequested : kSearchSequential)
        << c.clause;
  }
}

// Rows hold X 4, 9, -3, 8 and R -2.5, null, 12, -40. So X MAX is 9, X MIN is -3 and R MAX is 12.
TEST_F(WhereTest, MinAndMaxAreFoundBeforeTheSearch) {
  add_row(4, -2.5f);
  add_row(9, 7.25f, true);
  add_row(-3, 12.0f);
  add_row(8, -40.0f);
  EXPECT_EQ(compile("X EQ MAX"), "");
  EXPECT_EQ(pool(table().value_start[0], 1), std::vector<Word>{9});
  EXPECT_EQ(compile("X LT MIN AND R GE MAX"), "");
  EXPECT_EQ(pool(table().value_start[0], 1), std::vector<Word>{-3});
  EXPECT_EQ(real_of(pool(table().value_start[1], 1)[0]), 12.0f);
  EXPECT_EQ(table().shape_start[1], 2);
  EXPECT_EQ(compile("R EQ MIN"), "");
  EXPECT_EQ(real_of(pool(1, 1)[0]), -40.0f);  // the null R is passed over
  EXPECT_EQ(compile("D LE MIN"), "");
  EXPECT_EQ(double_element_value(pool(1, 2)[0]), -40.0);
  // D's length word is 2, and the shape of its single DOUB value takes that word.
  EXPECT_EQ(table().value_shapes[0], 2);
  // The relation is opened afresh: the search starts at the first row.
  EXPECT_EQ(ctx_->storage.scan.rows_examined, 0);
  EXPECT_EQ(ctx_->storage.scan.next_row_id, ctx_->storage.current_relation.first_row);
  // For a text attribute MIN and MAX are plain text values.
  EXPECT_EQ(compile("NAME EQ MAX"), "");
  EXPECT_EQ(pool(1, 2), (std::vector<Word>{make_word("MAX"), kBlankWord}));
}

// An absolute tolerance of 0.5 moves GT 10.0 down to 9.5 and LT 10.0 up to 10.5. EQ keeps 10.0,
// and the INT condition on X is not moved.
TEST_F(WhereTest, ToleranceMovesOrderedComparisonValues) {
  ctx_->storage.db.tolerance = 0.5f;
  EXPECT_EQ(compile("R GT 10.0 AND R LT 10.0 AND R EQ 10.0 AND X GT 10"), "");
  EXPECT_EQ(real_of(pool(1, 1)[0]), 9.5f);
  EXPECT_EQ(real_of(pool(2, 1)[0]), 10.5f);
  EXPECT_EQ(real_of(pool(3, 1)[0]), 10.0f);  // EQ takes its band when compared
  EXPECT_EQ(pool(4, 1)[0], 10);
  // A REAL last condition never uses a key; percent moves by the magnitude.
  ctx_->storage.db.tolerance = 0.05f;
  ctx_->storage.db.percent_tolerance = 1;
  // A percent tolerance moves each element by 5% of its magnitude. GE -100 becomes -105; M's LE
  // values -100 and 20 become -95 and 21, held in pool words 3 and 4 after D's two.
  EXPECT_EQ(compile("D GE -100.0 AND M LE -100.0 20.0"), "");
  EXPECT_EQ(double_element_value(pool(1, 2)[0]), -105.0);
  EXPECT_EQ(real_of(pool(3, 1)[0]), -95.0f);
  EXPECT_EQ(real_of(pool(4, 1)[0]), 21.0f);
}

TEST_F(WhereTest, ToleranceStopsAKeySearchOnARealAttribute) {
  ctx_->storage.db.tolerance = 0.5f;
  EXPECT_EQ(compile("K EQ 5"), "");
  EXPECT_EQ(ctx_->storage.scan.search_mode, kSearchKeyRequested);  // INT: exact anyway
  // With R's condition last, the search mode falls back to sequential.
  EXPECT_EQ(compile("K EQ 5 AND R EQ 10.0"), "");
  EXPECT_EQ(ctx_->storage.scan.search_mode, kSearchSequential);
}

// After the fault message comes the condition line, with the condition's number in a two-character
// field. "X" alone is too short before any condition and writes no such line.
TEST_F(WhereTest, FaultsWriteTheirMessageAndTheConditionLine) {
  const std::string line = "         ERROR DETECTED ON BOOLEAN CONDITION";
  struct Case {
    const char* clause;
    std::string messages;
  } cases[] = {
      {"X", " -ERROR- WHERE CLAUSE TOO SHORT\n"},
      {"X EQUAL 5", " -ERROR- EQU  IS NOT A VALID BOOLEAN COMPARISON\n" + line + " 1\n"},
      {"X EQ 1 AND Y 5 5", " -ERROR-      IS NOT A VALID BOOLEAN COMPARISON\n" + line + " 2\n"},
      {"X GT 5 6", " -ERROR- LISTS ARE ONLY VALID FOR EQ EQS AND NE\n" + line + " 1\n"},
      {"X LTA Y Z", " -ERROR- LISTS ARE ONLY VALID FOR EQ EQS AND NE\n" + line + " 1\n"},
      {"LIMIT GT 5", " -ERROR- LIMIT KEYWORD REQUIRES EQ\n" + line + " 1\n"},
      {"LIMIT EQ 0", " -ERROR- LIMIT KEYWORD REQUIRES A POSITIVE INTEGER\n" + line + " 1\n"},
      {"LIMIT EQ 2.0", " -ERROR- LIMIT KEYWORD REQUIRES A POSITIVE INTEGER\n" + line + " 1\n"},
      {"LIMIT EQ 5 X EQ 1", " -ERROR- LIMIT SHOULD ONLY BE FOLLOWED BY AND/OR\n" + line + " 1\n"},
      {"ROWS LT 0", " -ERROR- ROW KEYWORD REQUIRES POSITIVE INTEGERS\n" + line + " 1\n"},
      {"ROWS EQ 2 -1", " -ERROR- ROW KEYWORD REQUIRES POSITIVE INTEGERS\n" + line + " 1\n"},
      {"ROWS EQ 2 ABC", " -ERROR- ROW KEYWORD REQUIRES POSITIVE INTEGERS\n" + line + " 1\n"},
      {"ROWS EQ 1000000000", " -ERROR- ROW KEYWORD REQUIRES POSITIVE INTEGERS\n" + line + " 1\n"},
      {"V EQ MAX", " -ERROR- IVEC ATTRIBUTES CANNOT BE USED WITH MIN OR MAX\n" + line + " 1\n"},
      {"M EQ MIN", " -ERROR- RVEC ATTRIBUTES CANNOT BE USED WITH MIN OR MAX\n" + line + " 1\n"},
      {"X EQ MAX", " -ERROR- MIN/MAX NOT AVAILABLE FOR NULL ATTRIBUTES\n" + line + " 1\n"},
      {"X EXISTS 5", " -ERROR- FAILS/EXISTS SHOULD ONLY BE FOLLOWED BY AND/OR\n" + line + " 1\n"},
      {"X FAILS 5 AND Y EQ 1",
       " -ERROR- FAILS/EXISTS SHOULD ONLY BE FOLLOWED BY AND/OR\n" + line + " 1\n"},
      {"X EQS AB", " -ERROR- EQS REQUIRES TEXT ELEMENTS AND VALUES\n" + line + " 1\n"},
      {"NAME EQS AB 5", " -ERROR- EQS REQUIRES TEXT ELEMENTS AND VALUES\n" + line + " 1\n"},
      {"X EQA R",
       " -ERROR- COMPARED ATTRIBUTES MUST BE THE SAME IN TYPE AND LENGTH\n" + line + " 1\n"},
      {"X EQ 1 AND", " -ERROR- WHERE CLAUSE TOO SHORT\n" + line + " 2\n"},
      {"X EQ ABC", " -ERROR- TYPE MISMATCH FOR VALUE STARTING AT ITEM   8\n" + line + " 1\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compile(c.clause), c.messages) << c.clause;
    EXPECT_EQ(ctx_->storage.status, kWhereFault) << c.clause;
  }
}

// Only the trailing condition line is checked, since WARN's own wording is not pinned here. "5 EQ
// 1" is reported the same way, with a number where an attribute name goes.
TEST_F(WhereTest, AMissingAttributeIsReportedThroughWarn) {
  // WARN writes the message naming the attribute; the condition line follows.
  struct Case {
    const char* clause;
    const char* condition;
  } cases[] = {{"Z EQ 1", " 1"}, {"X EQA Q", " 1"}, {"X EQ 1 OR 5 EQ 1", " 2"}};
  for (const Case& c : cases) {
    const std::string messages = compile(c.clause);
    const std::string line =
        std::string("         ERROR DETECTED ON BOOLEAN CONDITION") + c.condition + "\n";
    ASSERT_GE(messages.size(), line.size()) << c.clause;
    EXPECT_EQ(messages.substr(messages.size() - line.size()), line) << c.clause;
    EXPECT_EQ(ctx_->storage.status, kWhereFault) << c.clause;
  }
}

TEST_F(WhereTest, TenConditionsAreAcceptedNotEleven) {
  std::string ten = "X EQ 1";
  for (int k = 2; k <= 10; ++k) ten += " OR X EQ " + std::to_string(k);
  EXPECT_EQ(compile(ten), "");
  EXPECT_EQ(table().condition_count, 10);
  EXPECT_EQ(compile(ten + " OR X EQ 11"),
            " -ERROR- MORE THAN 10 CONDITIONS IN THE WHERE CLAUSE\n"
            "         ERROR DETECTED ON BOOLEAN CONDITION11\n");
  // LIMIT adds no condition, so it is accepted after ten.
  EXPECT_EQ(compile(ten + " LIMIT EQ 4"), "");
  EXPECT_EQ(table().condition_count, 10);
  EXPECT_EQ(table().row_limit, 4);
}

TEST_F(WhereTest, AClauseThatOverflowsThePoolIsRefused) {
  // Thirteen texts of 70 characters take 234 pool words; 40 DOUBLE values
  // would need 80 more of the 300.
  std::string texts;
  for (int k = 0; k < 13; ++k) texts += " " + std::string(70, static_cast<char>('A' + k));
  std::string doubles;
  std::string fewer_doubles;
  for (int k = 0; k < 40; ++k) {
    doubles += " " + std::to_string(k) + ".5";
    // fewer_doubles keeps the first 30 values, whose 60 words fit with the 234: 294 of the 300.
    if (k < 30) fewer_doubles = doubles;
  }
  EXPECT_EQ(compile("T EQS" + texts), "");
  EXPECT_EQ(table().value_count[0], 13);
  EXPECT_EQ(compile("T EQS" + texts + " OR D EQ" + fewer_doubles), "");
  EXPECT_EQ(compile("T EQS" + texts + " OR D EQ" + doubles),
            " -ERROR- TOO MANY VALUES IN THE WHERE CLAUSE\n"
            "         ERROR DETECTED ON BOOLEAN CONDITION 2\n");
  EXPECT_EQ(ctx_->storage.status, kWhereFault);
}

}  // namespace
}  // namespace zel
