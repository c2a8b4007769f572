// PARVAL against the stored forms of every DataType, and its faults.
#include "access/value_parser.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "context.h"
#include "io/console.h"
#include "lexer/record_scanner.h"
#include "storage/attribute_table.h"

namespace zel {
namespace {

// std::bit_cast requires Word and float to be the same size, so each expected REAL word below is
// the exact bit pattern PARVAL has to store, and it is compared word for word.
Word real_word(float value) {
  return std::bit_cast<Word>(value);
}

// The stored form of a null starts with the word packed from "-0- ", the same text the record uses
// for null. Blank words then fill out a fixed length.
constexpr Word kNull = make_word("-0- ");
constexpr Word kBlank = kBlankWord;

// A session whose current record is LINE.
struct Record {
  // The console is built first and its raw pointer kept, because ctx takes ownership of it. This
  // relies on console being declared before ctx: members are initialised in declaration order, so
  // swapping them would hand ctx an uninitialised pointer.
  explicit Record(const std::string& line)
      : console(new StringConsole(line + "\n")), ctx(std::unique_ptr<Console>(console)) {
    // The lexer is set up before LXLREC reads the one record, so PARVAL finds the line's items
    // already split.
    LXCONS(ctx.lexer);
    LXLREC(ctx.lexer, ctx.platform);
    // Output written while the record was read is counted here, so messages() holds only what
    // PARVAL writes.
    read_so_far = console->output().size();
  }
  // Messages written since the record was read.
  std::string messages() const { return console->output().substr(read_so_far); }
  // Not owning: ctx owns the console through its unique_ptr, so the pointer stays valid exactly as
  // long as ctx does.
  StringConsole* console;
  Context ctx;
  std::size_t read_so_far = 0;
};

// WORDS and HI are what the attribute's length word gives PARVAL, and are read back after the
// call. used is the count of row words already taken, checked against the 1021-word row limit.
// next_item is the item after the value; for "( 1 2 3 4 5 )" that is seven items from item 1, so
// 8.
struct ParseCase {
  const char* line;
  int first_item;
  Word type;
  Word words;  // LO of the length word, 0 = variable
  Word hi;
  Word used;
  std::vector<Word> stored;  // the value words; their count is WORDS out
  Word hi_out;
  int next_item;
};

// Parentheses may be left out only where the length is fixed: "1.0 2.0 3.0" for RVEC 3 ends at
// item 4. A DOUB element takes two words, so "( 1.5 2.5 )" gives WORDS 4. For a variable matrix HI
// comes out as the inner list length, 3 for "( ( 1 2 3 ) ( 4 5 6 ) )". In "1,,3" the empty item 2
// is a null.
TEST(Parval, StoresEveryDataType) {
  // clang-format off
  const ParseCase cases[] = {
      {"42", 1, kTypeInteger, 1, 0, 0, {42}, 0, 2},
      {"-7 8", 2, kTypeInteger, 1, 0, 0, {8}, 0, 3},
      {"2.5", 1, kTypeRealValue, 1, 0, 0, {real_word(2.5f)}, 0, 2},
      {"2.5", 1, kTypeDouble, 2, 0, 0, {real_word(2.5f), 0}, 0, 2},
      {"NAME", 1, kTypeTextValue, 2, 8, 0, {make_word("NAME"), kBlank}, 8, 2},
      {"\"HELLO WORLD\"", 1, kTypeTextValue, 0, 0, 10,
       {make_word("HELL"), make_word("O WO"), make_word("RLD ")}, 11, 2},
      {"( 1.0 2.0 3.0 )", 1, kTypeRealVector, 3, 3, 0,
       {real_word(1.0f), real_word(2.0f), real_word(3.0f)}, 3, 6},
      {"1.0 2.0 3.0", 1, kTypeRealVector, 3, 3, 0,
       {real_word(1.0f), real_word(2.0f), real_word(3.0f)}, 3, 4},
      {"( 1 2 3 4 5 )", 1, kTypeIntVector, 0, 0, 10, {1, 2, 3, 4, 5}, 1, 8},
      {"( 1.5 2.5 )", 1, kTypeDoubleVector, 0, 0, 10, {real_word(1.5f), 0, real_word(2.5f), 0}, 1, 5},
      // Matrices are stored column after column.
      {"( ( 1 2 ) ( 3 4 ) )", 1, kTypeIntMatrix, 4, 2, 0, {1, 2, 3, 4}, 2, 11},
      {"1 2 3 4", 1, kTypeIntMatrix, 4, 2, 0, {1, 2, 3, 4}, 2, 5},
      {"( ( 1 2 ) ( 3 4 ) ( 5 6 ) )", 1, kTypeIntMatrix, 0, 2, 10, {1, 2, 3, 4, 5, 6}, 2, 15},
      {"( ( 1 2 3 ) ( 4 5 6 ) )", 1, kTypeIntMatrix, 0, 0, 10, {1, 2, 3, 4, 5, 6}, 3, 13},
      {"( ( 1.0 ) ( 2.0 ) )", 1, kTypeDoubleMatrix, 0, 0, 10, {real_word(1.0f), 0, real_word(2.0f), 0}, 1, 9},
      // Null values: fixed ones blank-padded, variable ones with their HI.
      {"-0-", 1, kTypeTextValue, 2, 8, 0, {kNull, kBlank}, 8, 2},
      {"-0-", 1, kTypeRealVector, 3, 3, 0, {kNull, kBlank, kBlank}, 3, 2},
      {"-0-", 1, kTypeTextValue, 0, 0, 10, {kNull}, 3, 2},
      {"-0-", 1, kTypeIntVector, 0, 0, 10, {kNull}, 1, 2},
      {"-0-", 1, kTypeDoubleVector, 0, 0, 10, {kNull, kBlank}, 1, 2},
      {"1,,3", 2, kTypeInteger, 1, 0, 0, {kNull}, 0, 3},
  };
  // clang-format on
  for (const ParseCase& c : cases) {
    Record record(c.line);
    // The sentinel fill lets the check after the value show whether any word past WORDS was
    // touched.
    std::array<Word, 40> value;
    value.fill(0x55555555);
    Word item = c.first_item;
    Word words = c.words;
    Word hi = c.hi;
    // Starting error at -1 means a call that never sets it fails the assertion, rather than
    // passing as kValueOk by chance.
    Word error = -1;
    PARVAL(record.ctx, item, value, c.type, words, hi, c.used, error);
    ASSERT_EQ(error, kValueOk) << c.line << record.messages();
    EXPECT_EQ(item, c.next_item) << c.line;
    EXPECT_EQ(hi, c.hi_out) << c.line;
    // Asserted, not expected, so that the slice on the next line never runs past value when WORDS
    // is wrong.
    ASSERT_EQ(words, static_cast<Word>(c.stored.size())) << c.line;
    EXPECT_EQ(std::vector<Word>(value.begin(), value.begin() + words), c.stored) << c.line;
    EXPECT_EQ(value[words], 0x55555555) << c.line << ": wrote past the value";
    EXPECT_EQ(record.messages(), "") << c.line;
  }
}

struct FaultCase {
  const char* line;
  int first_item;
  Word type;
  Word words;
  Word hi;
  Word used;
  Word error;
  const char* message;
};

// Each refused value leaves item and the array as they were and writes exactly one message. The
// row-limit cases count real words: a two-element DOUB vector takes 4, so used 1018 gives 1022.
// That is over 1021, and the message then names no item.
TEST(Parval, ReportsFaultsAndStoresNothing) {
  const FaultCase cases[] = {
      {"5 NAME ( 1.0 2.0 )", 3, kTypeRealVector, 3, 3, 0, kValueWrongLength,
       " -ERROR- INCORRECT LENGTH FOR VALUE STARTING AT ITEM   3\n"},
      {"3", 1, kTypeRealValue, 1, 0, 0, kValueTypeMismatch,
       " -ERROR- TYPE MISMATCH FOR VALUE STARTING AT ITEM   1\n"},
      {"3.0", 1, kTypeInteger, 1, 0, 0, kValueTypeMismatch,
       " -ERROR- TYPE MISMATCH FOR VALUE STARTING AT ITEM   1\n"},
      {"NINECHARS", 1, kTypeTextValue, 2, 8, 0, kValueWrongLength,
       " -ERROR- INCORRECT LENGTH FOR VALUE STARTING AT ITEM   1\n"},
      {"12", 1, kTypeTextValue, 2, 8, 0, kValueTypeMismatch,
       " -ERROR- TYPE MISMATCH FOR VALUE STARTING AT ITEM   1\n"},
      {"1 2 3", 1, kTypeIntVector, 0, 0, 10, kValueParenMismatch,
       " -ERROR- PAREN MISMATCH FOR VALUE STARTING AT ITEM   1\n"},
      {"( 1 2 3", 1, kTypeIntVector, 0, 0, 10, kValueParenMismatch,
       " -ERROR- PAREN MISMATCH FOR VALUE STARTING AT ITEM   1\n"},
      {"( 1 X 3 )", 1, kTypeIntVector, 0, 0, 10, kValueTypeMismatch,
       " -ERROR- TYPE MISMATCH FOR VALUE STARTING AT ITEM   1\n"},
      {"1 2", 1, kTypeIntVector, 3, 3, 0, kValueWrongLength,
       " -ERROR- INCORRECT LENGTH FOR VALUE STARTING AT ITEM   1\n"},
      {"( ( 1 2 ) ( 3 ) )", 1, kTypeIntMatrix, 4, 2, 0, kValueTypeMismatch,
       " -ERROR- TYPE MISMATCH FOR VALUE STARTING AT ITEM   1\n"},
      {"( ( 1 2 ) 3 4 )", 1, kTypeIntMatrix, 4, 2, 0, kValueParenMismatch,
       " -ERROR- PAREN MISMATCH FOR VALUE STARTING AT ITEM   1\n"},
      {"( ( 1 2 ) ( 3 4 ) 5", 1, kTypeIntMatrix, 4, 2, 0, kValueParenMismatch,
       " -ERROR- PAREN MISMATCH FOR VALUE STARTING AT ITEM   1\n"},
      {"( ( 1 2 ) ( 3 4 )", 1, kTypeIntMatrix, 0, 2, 10, kValueParenMismatch,
       " -ERROR- PAREN MISMATCH FOR VALUE STARTING AT ITEM   1\n"},
      {"( ( 1 2 3 ) )", 1, kTypeIntMatrix, 0, 2, 10, kValueWrongLength,
       " -ERROR- INCORRECT LENGTH FOR VALUE STARTING AT ITEM   1\n"},
      {"( ( ) )", 1, kTypeIntMatrix, 0, 0, 10, kValueWrongLength,
       " -ERROR- INCORRECT LENGTH FOR VALUE STARTING AT ITEM   1\n"},
      {"( ( 1 2 ) ( 3 4.0 ) )", 1, kTypeIntMatrix, 4, 2, 0, kValueTypeMismatch,
       " -ERROR- TYPE MISMATCH FOR VALUE STARTING AT ITEM   1\n"},
      // The row limit counts the words a value really takes.
      {"( 1 2 3 )", 1, kTypeIntVector, 0, 0, 1019, kValueWrongLength,
       " -ERROR- RELATION ROW LENGTH EXCEEDS 1021\n"},
      {"( 1.0 2.0 )", 1, kTypeDoubleVector, 0, 0, 1018, kValueWrongLength,
       " -ERROR- RELATION ROW LENGTH EXCEEDS 1021\n"},
      {"( ( 1.0 ) ( 2.0 ) )", 1, kTypeDoubleMatrix, 0, 0, 1018, kValueWrongLength,
       " -ERROR- RELATION ROW LENGTH EXCEEDS 1021\n"},
      {"-0-", 1, kTypeDoubleVector, 0, 0, 1020, kValueWrongLength,
       " -ERROR- RELATION ROW LENGTH EXCEEDS 1021\n"},
      {"ABCDEFGHI", 1, kTypeTextValue, 0, 0, 1019, kValueWrongLength,
       " -ERROR- RELATION ROW LENGTH EXCEEDS 1021\n"},
      {"1", 1, kTypeInteger, 1, 0, 1022, kValueWrongLength,
       " -ERROR- RELATION ROW LENGTH EXCEEDS 1021\n"},
  };
  for (const FaultCase& c : cases) {
    Record record(c.line);
    std::array<Word, 40> value;
    value.fill(0x55555555);
    Word item = c.first_item;
    Word words = c.words;
    Word hi = c.hi;
    Word error = -1;
    // Same call as in the success loop, but each case expects its own error code and message.
    PARVAL(record.ctx, item, value, c.type, words, hi, c.used, error);
    EXPECT_EQ(error, c.error) << c.line;
    // On a fault the item pointer is not advanced, so the caller still stands at the start of the
    // refused value.
    EXPECT_EQ(item, c.first_item) << c.line;
    EXPECT_EQ(record.messages(), c.message) << c.line;
    for (Word word : value) ASSERT_EQ(word, 0x55555555) << c.line << ": a refused value was stored";
  }
}

// The span handed to PARVAL is its only bound on capacity. Four values refused in three words
// leave buffer[3] alone, and four words are enough for the same four values.
TEST(Parval, NeverWritesPastTheCallersArray) {
  // The words that fit exactly are taken; one more is refused.
  Record record("( 1 2 3 4 )");
  std::array<Word, 5> buffer;
  buffer.fill(0x55555555);
  // WORDS 0 asks for the variable form; used 0 keeps the row limit out of the way.
  Word item = 1, words = 0, hi = 0, error = -1;
  PARVAL(record.ctx, item, std::span<Word>(buffer).first(3), kTypeIntVector, words, hi, 0, error);
  EXPECT_EQ(error, kValueWrongLength);
  EXPECT_EQ(buffer[3], 0x55555555);
  // item and words are in/out arguments, so they are set back so that the second call sees the
  // same input as the first.
  item = 1;
  words = 0;
  PARVAL(record.ctx, item, std::span<Word>(buffer).first(4), kTypeIntVector, words, hi, 0, error);
  EXPECT_EQ(error, kValueOk);
  EXPECT_EQ(words, 4);
  EXPECT_EQ(buffer[4], 0x55555555);
}

// TYPER gives a blank shape for scalars and VEC or MAT for arrays, with the element type beside
// it. The last case shows an unknown type word coming out as MAT with element NONE.
TEST(Typer, SplitsShapeAndElement) {
  struct Case {
    Word type, shape, element;
  };
  const Word blank = kBlankWord, vec = make_word("VEC "), mat = make_word("MAT ");
  const Case cases[] = {
      {kTypeInteger, blank, kTypeInteger},         {kTypeRealValue, blank, kTypeRealValue},
      {kTypeDouble, blank, kTypeDouble},           {kTypeTextValue, blank, kTypeTextValue},
      {kTypeIntVector, vec, kTypeInteger},         {kTypeRealVector, vec, kTypeRealValue},
      {kTypeDoubleVector, vec, kTypeDouble},       {kTypeIntMatrix, mat, kTypeInteger},
      {kTypeRealMatrix, mat, kTypeRealValue},      {kTypeDoubleMatrix, mat, kTypeDouble},
      {make_word("XXXX"), mat, make_word("NONE")},
  };
  for (const Case& c : cases) {
    Word shape = 0, element = 0;
    TYPER(c.type, shape, element);
    EXPECT_EQ(shape, c.shape) << word_text(c.type);
    EXPECT_EQ(element, c.element) << word_text(c.type);
  }
}

}  // namespace
}  // namespace zel
