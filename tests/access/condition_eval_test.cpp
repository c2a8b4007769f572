// Evaluation of a condition table against hand-built rows: every condition
// kind, lists, the left-to-right combination, nulls and damaged rows.
#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "access/condition_table.h"
#include "access/row_search.h"
#include "ground/row_value.h"
#include "storage/database_files.h"

namespace zel {
namespace {

// The relation of these tests, one row of data words:
//   A INT (1), B INT (2), R REAL (3), R2 REAL (4), D DOUB (5-6),
//   T TEXT 5 (7-8), U TEXT 4 (9), V IVEC 2 (10-11),
//   VT TEXT VAR (12), VI IVEC VAR (13); variable parts from word 14.
constexpr Word kColA = 1, kColB = 2, kColR = 3, kColR2 = 4, kColD = 5, kColT = 7, kColU = 9,
               kColV = 10, kColVT = 12, kColVI = 13;
constexpr Word kInt1 = 1, kDouble = 2, kText5 = 500002, kText4 = 400001, kIvec2 = 200002,
               kVariable = 0;
constexpr int kFixedWords = 13;

Word real_word(float f) {
  return std::bit_cast<Word>(f);
}

std::vector<Word> packed(std::string_view s, int words) {
  std::vector<Word> out(words);
  pack_text(s, out);
  return out;
}

struct RowBuilder {
  std::vector<Word> words = std::vector<Word>(kFixedWords, kNullValue);

  RowBuilder() {
    words[kColT] = kBlankWord;  // second word of the null T
    words[kColV] = kBlankWord;
    words[kColD] = kBlankWord;
    var(kColVT, 3, {kNullValue});
    var(kColVI, 1, {kNullValue});
  }
  RowBuilder& set(Word column, std::vector<Word> value) {
    std::copy(value.begin(), value.end(), words.begin() + (column - 1));
    return *this;
  }
  RowBuilder& text(Word column, std::string_view s, int nwords) {
    return set(column, packed(s, nwords));
  }
  // Appends a variable part and points COLUMN at it.
  RowBuilder& var(Word column, Word hi, std::vector<Word> data) {
    words[column - 1] = static_cast<Word>(words.size()) + 1;
    words.push_back(static_cast<Word>(data.size()));
    words.push_back(hi);
    words.insert(words.end(), data.begin(), data.end());
    return *this;
  }
};

class ConditionEvalTest : public ::testing::Test {
 protected:
  ConditionTable& table() { return table_; }

  // Adds a condition on values; each value is its words and its HI.
  void add(Word connector, Word column, Word length_word, Word type, Word op,
           std::vector<std::pair<std::vector<Word>, Word>> values) {
    ConditionTable& t = table();
    const int n = ++t.condition_count;
    t.connector[n - 1] = connector;
    t.column[n - 1] = column;
    t.length_word[n - 1] = length_word;
    t.base_type[n - 1] = type;
    t.op[n - 1] = op;
    t.value_start[n - 1] = next_pool_;
    t.shape_start[n - 1] = next_shape_;
    t.value_count[n - 1] = static_cast<Word>(values.size());
    for (const auto& [words, hi] : values) {
      std::copy(words.begin(), words.end(), t.value_pool.begin() + (next_pool_ - 1));
      next_pool_ += static_cast<Word>(words.size());
      t.value_shapes[next_shape_++ - 1] = hi * kPackedPairRadix + static_cast<Word>(words.size());
    }
  }
  void add_ints(Word connector, Word column, Word op, std::vector<Word> ints) {
    std::vector<std::pair<std::vector<Word>, Word>> values;
    for (Word v : ints) values.push_back({{v}, 0});
    add(connector, column, kInt1, column == 0 ? 0 : make_word("INT "), op, values);
  }
  void add_pair(Word connector, Word column, Word second_column, Word length_word, Word type,
                Word op) {
    add(connector, column, length_word, type, op, {});
    table().value_start[table().condition_count - 1] = second_column;
    table().value_count[table().condition_count - 1] = 1;
  }
  void reset() {
    table() = ConditionTable{};
    next_pool_ = 1;
    next_shape_ = 1;
  }
  bool holds(std::span<const Word> row) {
    return row_satisfies_conditions(table_, tolerance_, rows_examined_, row);
  }
  bool holds(const RowBuilder& row) { return holds(row.words); }
  bool holds_for_a(Word a) { return holds(RowBuilder().set(kColA, {a})); }

  ConditionTable table_;
  Tolerance tolerance_;
  Word rows_examined_ = 0;
  Word next_pool_ = 1;
  Word next_shape_ = 1;
};

TEST_F(ConditionEvalTest, NoConditionsSelectEveryRow) {
  EXPECT_TRUE(holds(RowBuilder()));
}

TEST_F(ConditionEvalTest, EqListHoldsForAnyValueNeListForNone) {
  add_ints(kConnectorAnd, kColA, kOpEq, {1, 2, 3});
  for (Word a : {1, 2, 3}) EXPECT_TRUE(holds_for_a(a)) << a;
  EXPECT_FALSE(holds_for_a(4));
  EXPECT_FALSE(holds(RowBuilder()));  // null A
  reset();
  add_ints(kConnectorAnd, kColA, kOpNe, {1, 2, 3});
  for (Word a : {1, 2, 3}) EXPECT_FALSE(holds_for_a(a)) << a;
  EXPECT_TRUE(holds_for_a(4));
  EXPECT_FALSE(holds(RowBuilder()));  // a null value is NE to nothing
}

TEST_F(ConditionEvalTest, ExistsAndFailsTestForNull) {
  add_ints(kConnectorAnd, kColA, kOpFails, {});
  table().value_count[0] = 1;
  EXPECT_TRUE(holds(RowBuilder()));
  EXPECT_FALSE(holds_for_a(0));
  table().op[0] = kOpExists;
  EXPECT_FALSE(holds(RowBuilder()));
  EXPECT_TRUE(holds_for_a(0));
  // A null variable-length value is null as well.
  reset();
  add(kConnectorAnd, kColVT, kVariable, make_word("TEXT"), kOpFails, {});
  table().value_count[0] = 1;
  EXPECT_TRUE(holds(RowBuilder()));
  EXPECT_FALSE(holds(RowBuilder().var(kColVT, 2, packed("AB", 1))));
}

TEST_F(ConditionEvalTest, ConditionsCombineLeftToRightWithoutPrecedence) {
  // A EQ 1 OR B EQ 2 AND R EQ 3.0 is ((A = 1) or (B = 2)) and (R = 3.0).
  add_ints(kConnectorAnd, kColA, kOpEq, {1});
  add_ints(kConnectorOr, kColB, kOpEq, {2});
  add(kConnectorAnd, kColR, kInt1, make_word("REAL"), kOpEq, {{{real_word(3.0f)}, 0}});
  struct Case {
    Word a, b;
    float r;
    bool expected;
  } cases[] = {
      {1, 0, 0.0f, false},  // with AND before OR this would hold
      {1, 0, 3.0f, true},
      {0, 2, 3.0f, true},
      {0, 0, 3.0f, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(holds(RowBuilder().set(kColA, {c.a}).set(kColB, {c.b}).set(kColR, {real_word(c.r)})),
              c.expected)
        << c.a << " " << c.b << " " << c.r;
  }
}

TEST_F(ConditionEvalTest, EqsFindsTextInsideTheStoredValueOnly) {
  auto eqs = [&](Word column, Word length_word, std::vector<std::string_view> texts) {
    reset();
    std::vector<std::pair<std::vector<Word>, Word>> values;
    for (auto s : texts) {
      values.push_back(
          {packed(s, words_for_chars(static_cast<int>(s.size()))), static_cast<Word>(s.size())});
    }
    add(kConnectorAnd, column, length_word, make_word("TEXT"), kOpEqs, values);
  };
  // T (5 characters) holds HELLO; U right after it holds WXYZ.
  RowBuilder hello;
  hello.text(kColT, "HELLO", 2).text(kColU, "WXYZ", 1);
  eqs(kColT, kText5, {"LL"});
  EXPECT_TRUE(holds(hello));
  eqs(kColT, kText5, {"HELLO"});
  EXPECT_TRUE(holds(hello));
  eqs(kColT, kText5, {"LOW"});  // never reaches into U
  EXPECT_FALSE(holds(hello));
  eqs(kColT, kText5, {"LO "});  // nor into the blanks that pad T's words
  EXPECT_FALSE(holds(hello));
  eqs(kColT, kText5, {"ZZ", "EL"});  // a list: any text
  EXPECT_TRUE(holds(hello));
  eqs(kColT, kText5, {"-"});  // a null value contains nothing
  EXPECT_FALSE(holds(RowBuilder()));

  RowBuilder var_l, var_ll;
  var_l.var(kColVT, 1, packed("L", 1));
  var_ll.var(kColVT, 2, packed("LL", 1));
  eqs(kColVT, kVariable, {"LL"});
  EXPECT_FALSE(holds(var_l));
  EXPECT_TRUE(holds(var_ll));
}

TEST_F(ConditionEvalTest, TextComparesWordByWordWithBlanks) {
  auto t_with = [](std::string_view s) { return RowBuilder().text(kColT, s, 2); };
  add(kConnectorAnd, kColT, kText5, make_word("TEXT"), kOpLt, {{packed("ABD", 2), 5}});
  EXPECT_TRUE(holds(t_with("ABC")));
  EXPECT_FALSE(holds(t_with("ABD")));
  reset();
  add(kConnectorAnd, kColT, kText5, make_word("TEXT"), kOpGt, {{packed("AB", 2), 5}});
  EXPECT_TRUE(holds(t_with("ABC")));
  EXPECT_FALSE(holds(t_with("AB")));
}

TEST_F(ConditionEvalTest, VectorsCompareElementByElement) {
  add(kConnectorAnd, kColV, kIvec2, make_word("INT "), kOpGt, {{{1, 4}, 2}});
  EXPECT_TRUE(holds(RowBuilder().set(kColV, {1, 5})));
  EXPECT_FALSE(holds(RowBuilder().set(kColV, {1, 4})));
  reset();
  add(kConnectorAnd, kColV, kIvec2, make_word("INT "), kOpLt, {{{2, 0}, 2}});
  EXPECT_TRUE(holds(RowBuilder().set(kColV, {1, 5})));
}

TEST_F(ConditionEvalTest, VariableValuesOfAnotherShapeAreOnlyNe) {
  // VI holds (1 2); the comparison value is (1 2 3).
  const RowBuilder row = RowBuilder().var(kColVI, 1, {1, 2});
  for (Word op : {kOpEq, kOpGt, kOpGe, kOpLt, kOpLe, kOpNe}) {
    reset();
    add(kConnectorAnd, kColVI, kVariable, make_word("INT "), op, {{{1, 2, 3}, 1}});
    EXPECT_EQ(holds(row), op == kOpNe) << "op " << op;
  }
  // The same shape compares normally.
  reset();
  add(kConnectorAnd, kColVI, kVariable, make_word("INT "), kOpLt, {{{1, 3}, 1}});
  EXPECT_TRUE(holds(row));
  // Text of another length: ABC is not EQ to AB, whatever the padding.
  reset();
  add(kConnectorAnd, kColVT, kVariable, make_word("TEXT"), kOpEq, {{packed("AB", 1), 2}});
  EXPECT_FALSE(holds(RowBuilder().var(kColVT, 3, packed("ABC", 1))));
  EXPECT_TRUE(holds(RowBuilder().var(kColVT, 2, packed("AB", 1))));
}

TEST_F(ConditionEvalTest, AttributePairsAreExactAndFalseWithANullSide) {
  struct Case {
    Word op;
    Word a, b;
    bool expected;
  } cases[] = {
      {kOpLta, 3, 5, true},
      {kOpLta, 5, 3, false},
      {kOpEqa, 4, 4, true},
      {kOpNea, 4, 4, false},
      {kOpGea, 4, 4, true},
      {kOpGta, 5, 3, true},
      {kOpLea, 5, 3, false},
      {kOpLta, 5, kNullValue, false},
      {kOpLta, kNullValue, 5, false},
      {kOpNea, 5, kNullValue, false},
      {kOpEqa, kNullValue, kNullValue, false},
  };
  for (const Case& c : cases) {
    reset();
    add_pair(kConnectorAnd, kColA, kColB, kInt1, make_word("INT "), c.op);
    EXPECT_EQ(holds(RowBuilder().set(kColA, {c.a}).set(kColB, {c.b})), c.expected)
        << c.op << " " << c.a << " " << c.b;
  }
  // The tolerance does not apply between attributes.
  tolerance_.t = 0.5f;
  reset();
  add_pair(kConnectorAnd, kColR, kColR2, kInt1, make_word("REAL"), kOpEqa);
  EXPECT_FALSE(holds(RowBuilder().set(kColR, {real_word(10.4f)}).set(kColR2, {real_word(10.0f)})));
  // Variable values of different shapes are NEA and nothing else.
  const RowBuilder shapes = RowBuilder().var(kColVT, 2, packed("AB", 1)).var(kColVI, 1, {7});
  reset();
  add_pair(kConnectorAnd, kColVT, kColVI, kVariable, make_word("TEXT"), kOpNea);
  EXPECT_TRUE(holds(shapes));
  table().op[0] = kOpEqa;
  EXPECT_FALSE(holds(shapes));
}

TEST_F(ConditionEvalTest, RowsConditionsCompareTheRowNumber) {
  add_ints(kConnectorAnd, 0, kOpEq, {3});
  rows_examined_ = 3;
  EXPECT_TRUE(holds(RowBuilder()));
  rows_examined_ = 2;
  EXPECT_FALSE(holds(RowBuilder()));
  reset();
  add_ints(kConnectorAnd, 0, kOpNe, {1, 2});  // none of these
  EXPECT_FALSE(holds(RowBuilder()));
  rows_examined_ = 4;
  EXPECT_TRUE(holds(RowBuilder()));
  reset();
  add_ints(kConnectorAnd, 0, kOpLt, {4});
  EXPECT_FALSE(holds(RowBuilder()));
}

TEST_F(ConditionEvalTest, ToleranceWidensEqAndNe) {
  tolerance_ = Tolerance{0.5f, false};
  add(kConnectorAnd, kColR, kInt1, make_word("REAL"), kOpEq, {{{real_word(10.0f)}, 0}});
  EXPECT_TRUE(holds(RowBuilder().set(kColR, {real_word(10.4f)})));
  reset();
  add(kConnectorAnd, kColR, kInt1, make_word("REAL"), kOpNe, {{{real_word(9.0f)}, 0}});
  EXPECT_TRUE(holds(RowBuilder().set(kColR, {real_word(10.4f)})));
  tolerance_ = Tolerance{0.05f, true};
  reset();
  std::vector<Word> hundred(2);
  store_double_element(hundred, 100.0);
  add(kConnectorAnd, kColD, kDouble, make_word("DOUB"), kOpEq, {{hundred, 0}});
  std::vector<Word> d104(2), d106(2);
  store_double_element(d104, 104.0);
  store_double_element(d106, 106.0);
  EXPECT_TRUE(holds(RowBuilder().set(kColD, d104)));
  EXPECT_FALSE(holds(RowBuilder().set(kColD, d106)));
}

TEST_F(ConditionEvalTest, DamagedRowsAndTablesReadNothingOutside) {
  // A row shorter than its fixed part: the missing value reads as null.
  add_ints(kConnectorAnd, kColB, kOpEq, {1});
  const std::vector<Word> short_row = {1};
  EXPECT_FALSE(holds(short_row));
  table().op[0] = kOpFails;
  EXPECT_TRUE(holds(short_row));
  // Offsets of variable parts that point outside the row.
  for (Word offset : {-5, 0, 14, 1000, 2147483647}) {
    RowBuilder row;
    row.words[kColVT - 1] = offset;
    reset();
    add(kConnectorAnd, kColVT, kVariable, make_word("TEXT"), kOpEqs, {{packed("A", 1), 1}});
    EXPECT_FALSE(holds(row)) << offset;
  }
  RowBuilder huge_count;
  huge_count.words[kColVT] = 2147483647;  // the data-word count of VT's part
  EXPECT_FALSE(holds(huge_count));
  // Pool indexes and shapes beyond the table end the list.
  reset();
  add_ints(kConnectorAnd, kColA, kOpEq, {1});
  table().value_start[0] = kValuePoolWords;
  table().value_shapes[0] = 5;
  EXPECT_FALSE(holds_for_a(1));
  table().value_start[0] = 1;
  table().shape_start[0] = kValueShapeEntries + 1;
  EXPECT_FALSE(holds_for_a(1));
  table().shape_start[0] = 1;
  table().value_count[0] = 100000;
  table().value_shapes.fill(1);
  EXPECT_TRUE(holds_for_a(1));
  // A count above 10 is read as 10 (conditions 2..10 are empty here).
  table().condition_count = 99;
  EXPECT_TRUE(holds_for_a(1));
  EXPECT_FALSE(holds_for_a(2));
}

}  // namespace
}  // namespace zel
