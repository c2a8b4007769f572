/*
 * Exercises the lexer's options that make items and records from earlier input. LexerFixture reads
 * the given text; read_all_records describes each record as typed items, and messages() gathers
 * the errors. Copy options take items from the same positions of the previous record, and *=N
 * repeats the item before it N times, adding an optional increment. A record starting with *+N
 * yields N records, each the one before plus the record's increments, item by item. A faulty
 * record is dropped with one message and, as the tests check, never becomes the previous record.
 */
#include "lexer/generation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/lexer_test_support.h"

namespace zel {
namespace {

using testing::LexerFixture;
using testing::read_all_records;
using Records = std::vector<std::string>;

// Every collected message starts with this text.
const std::string kPrefix = " *** ERROR *** - ";

TEST(CopyOptions, CopyItemsFromTheSamePositionsOfThePreviousRecord) {
  LexerFixture fixture(
      "A 1 2.5 X\n"
      "*3\n"        // items 1-3 of the previous record
      "B **\n"      // items 2-3
      "* Z\n"       // "*" alone copies one item
      "Q R S **\n"  // nothing left to copy
      "*0\n"        // asks for no item
      "P *5\n"      // runs past the previous record (still B Z)
      "OK\n");
  // ** copies from its own position to the end of the previous record: after "A 1 2.5", "B **"
  // takes positions 2 and 3. The two faulty records and "P *5" produce no record at all.
  EXPECT_EQ(read_all_records(*fixture.ctx),
            (Records{"TEXT:A INT:1 REAL:2.5 TEXT:X", "TEXT:A INT:1 REAL:2.5",
                     "TEXT:B INT:1 REAL:2.5", "TEXT:B TEXT:Z", "TEXT:OK", "EOF"}));
  EXPECT_EQ(fixture.messages(), kPrefix + "*N OR ** OPTION REQUESTS LESS THAN ONE ITEM\n" +
                                    kPrefix + "*N OR ** OPTION REQUESTS LESS THAN ONE ITEM\n" +
                                    kPrefix + "*N EXTENDS PAST PREVIOUS RECORD\n");
}

TEST(RepeatOption, RepeatsTheLastItemAddingTheIncrement) {
  // "5 *=3+2" gives 5 7 9 11. The increment may be negative or real, and text and the null of ",,"
  // repeat unchanged.
  LexerFixture all(
      "5 *=3\n"
      "5 *=3+2\n"
      "1.5 *=2-0.5\n"
      "X *=2\n"
      "\"A B\" *=1 C\n"
      ",, *=1\n");
  EXPECT_EQ(
      read_all_records(*all.ctx),
      (Records{"INT:5 INT:5 INT:5 INT:5", "INT:5 INT:7 INT:9 INT:11", "REAL:1.5 REAL:1 REAL:0.5",
               "TEXT:X TEXT:X TEXT:X", "TEXT:A B TEXT:A B TEXT:C", "NULL NULL", "EOF"}));
  EXPECT_EQ(all.messages(), "");
}

TEST(RepeatOption, Faults) {
  struct Case {
    const char* line;
    std::string message;
  };
  const std::string wrong_type = "*=N VALUE DOES NOT AGREE IN TYPE WITH PREVIOUS ITEM";
  // Each faulty record is dropped and NEXT reads normally. 2147483640 + 5 passes the top on the
  // second copy. -2147483640 - 4 reaches exactly the lowest value on the second copy and passes it
  // on the third.
  for (const Case& c :
       {Case{"X *=2+1", wrong_type}, Case{"5 *=2+1.5", wrong_type},
        Case{"*=2", "*=N MAY NOT BE FIRST ITEM"}, Case{"5 *=0", "FOR *=N ITEM N MUST POSITIVE"},
        Case{"5 *=-3", "FOR *=N ITEM N MUST POSITIVE"},
        Case{"5 *=100", "MAX OF 100 ITEMS EXCEEDED"},
        Case{"5 *=2147483647", "MAX OF 100 ITEMS EXCEEDED"},
        // An increment that would carry past either end of the range.
        Case{"2147483640 *=2+5", "GENERATED INTEGER OUT OF RANGE"},
        Case{"-2147483640 *=3-4", "GENERATED INTEGER OUT OF RANGE"}}) {
    LexerFixture fixture(std::string(c.line) + "\nNEXT\n");
    EXPECT_EQ(read_all_records(*fixture.ctx), (Records{"TEXT:NEXT", "EOF"})) << c.line;
    EXPECT_EQ(fixture.messages(), kPrefix + c.message + "\n") << c.line;
  }
  // One item plus 99 copies makes exactly 100, the most allowed; "5 *=100" would make 101.
  LexerFixture fits("5 *=99\n");
  LXLREC(fits.ctx->lexer, fits.ctx->platform);
  EXPECT_EQ(LXITEM(fits.ctx->lexer), 100);
}

TEST(RepeatOption, MalformedOptionsAreText) {
  // Anything that only resembles an option is read as an ordinary text item, with no message.
  LexerFixture fixture("*= *=X *=3+ *=3+A *=3*2 *+ *+X *3X *-3 ***\n");
  EXPECT_EQ(read_all_records(*fixture.ctx),
            (Records{"TEXT:*= TEXT:*=X TEXT:*=3+ TEXT:*=3+A TEXT:*=3*2 TEXT:*+ TEXT:*+X TEXT:*3X "
                     "TEXT:*-3 TEXT:***",
                     "EOF"}));
}

TEST(GenerationRecords, GenerateThePreviousRecordPlusIncrements) {
  LexerFixture fixture(
      "ROW 1 10 2.5 NAME\n"
      "*+3 0 1 2 0.5\n"
      "END\n");
  // The first record is read before the loop; the four reads after it give the three generated
  // records and END.
  LXLREC(fixture.ctx->lexer, fixture.ctx->platform);
  std::vector<std::string> records;
  std::vector<bool> pending;
  for (int n = 0; n < 4; ++n) {
    LXLREC(fixture.ctx->lexer, fixture.ctx->platform);
    records.push_back(testing::describe_record(*fixture.ctx));
    pending.push_back(generation_pending(fixture.ctx->lexer));
  }
  // *+3 takes no item of its own. Increments 0, 1, 2 and 0.5 go to ROW, 1, 10 and 2.5, and NAME,
  // which has no increment, is copied.
  EXPECT_EQ(records, (Records{"TEXT:ROW INT:2 INT:12 REAL:3 TEXT:NAME",
                              "TEXT:ROW INT:3 INT:14 REAL:3.5 TEXT:NAME",
                              "TEXT:ROW INT:4 INT:16 REAL:4 TEXT:NAME", "TEXT:END"}));
  // Pending turns false as soon as the last generated record is returned.
  EXPECT_EQ(pending, (std::vector<bool>{true, true, false, false}));
  // The last generated record is the previous record of the one after.
  EXPECT_EQ(fixture.ctx->lexer.items.previous_int_values[1], 4);
}

TEST(GenerationRecords, IncrementOptions) {
  struct Case {
    const char* previous;
    const char* generation;
    Records generated;
  };
  for (const Case& c : {
           // Fewer increments than items leave the rest unchanged ("*+1 1" on 1 2 3). Copy options
           // in a generation record keep their items ("*2", "**"). *=N+D builds increments as in
           // an ordinary record, so "*+2 1 *=3+1" adds 1, 2, 3 and 4 each time.
           Case{"1 2 3 4 5",
                "*+2 1 *=3+1",
                {"INT:2 INT:4 INT:6 INT:8 INT:5", "INT:3 INT:6 INT:9 INT:12 INT:5"}},
           Case{"1 2 3 4", "*+1 *2 1 **", {"INT:1 INT:2 INT:4 INT:4"}},
           Case{"1 2 3", "*+1 2 *=2", {"INT:3 INT:4 INT:5"}},
           Case{"1.0 2.0 3.0", "*+1 0.5 *=2+0.5", {"REAL:1.5 REAL:3 REAL:4.5"}},
           Case{"1 X,,2", "*+1 1 0 0 1", {"INT:2 TEXT:X NULL INT:3"}},
           Case{"1 2 3", "*+1 1", {"INT:2 INT:2 INT:3"}},
           Case{"1 2", "*+1 , 1 , 1", {"INT:2 INT:3"}},
           // Up to the ends of the range, and no further.
           Case{"2147483645 -2147483645",
                "*+2 1 -1",
                {"INT:2147483646 INT:-2147483646", "INT:2147483647 INT:-2147483647"}},
       }) {
    LexerFixture fixture(std::string(c.previous) + "\n" + c.generation + "\nEND\n");
    Records expected{};
    // The previous record is consumed here, so the expected records start with the generated ones.
    LXLREC(fixture.ctx->lexer, fixture.ctx->platform);
    for (const std::string& record : c.generated) expected.push_back(record);
    expected.push_back("TEXT:END");
    expected.push_back("EOF");
    EXPECT_EQ(read_all_records(*fixture.ctx), expected) << c.generation;
  }
}

TEST(GenerationRecords, FaultsCancelTheGeneration) {
  struct Case {
    const char* previous;
    const char* generation;
    std::string message;
  };
  // The message continues on a second line indented by 17 spaces.
  const std::string count = "NUMBER OF ITEMS IN GENERATION RECORD\n" + std::string(17, ' ') +
                            "MUST MATCH PREVIOUS RECORD";
  const std::string type = "TYPE MISMATCH ON GENERATION RECORD";
  const std::string illegal = "ILLEGAL TEXT OR *+N ITEM IN GENERATION RECORD";
  for (const Case& c : {
           Case{"1 2", "A *+2", "*+N MUST BE FIRST ITEM IN RECORD"},
           Case{"1 2", "*+1 1 2 3", count},
           Case{"1 2", "*+1 *3", count},
           Case{"1 2", "*+1 ** 1", count},
           Case{"1 2", "*+1 1 *=2", count},
           Case{"1 X", "*+1 1 2", type},
           Case{"1.5", "*+1 1", type},
           Case{"1", "*+1 1.5", type},
           Case{"1 2.0", "*+1 1 *=1", type},
           Case{"1 2", "*+1 1 *=1+0.5", type},
           Case{"1 X 3", "*+1 0 *=2+1", type},  // an untyped 0, then +1 reaches the text X
           Case{"1 2", "*+1 X", illegal},
           Case{"1 2", "*+1 1,,2", illegal},
           Case{"1 2", "*+1 *+2", illegal},
           Case{"1 2", "*+1 *=2", "*=N MAY NOT BE FIRST ITEM"},
           Case{"1 2 3", "*+1 1 *=0", "FOR *=N ITEM N MUST POSITIVE"},
           // The increments of *=N+D add up while they are read.
           Case{"1 2 3", "*+1 2147483647 *=2+1", "GENERATED INTEGER OUT OF RANGE"},
       }) {
    // The trailing + continues the generation record onto MORE, so MORE is dropped with it and the
    // next record read is NEXT.
    LexerFixture fixture(std::string(c.previous) + "\n" + c.generation + " +\nMORE\nNEXT\n");
    LXLREC(fixture.ctx->lexer, fixture.ctx->platform);
    // The previous record's item count, compared after the fault.
    const Word previous_count = LXITEM(fixture.ctx->lexer);
    LXLREC(fixture.ctx->lexer, fixture.ctx->platform);
    EXPECT_EQ(testing::describe_record(*fixture.ctx), "TEXT:NEXT") << c.generation;
    EXPECT_EQ(fixture.messages(), kPrefix + c.message + "\n") << c.generation;
    // The faulty record never becomes the previous record.
    EXPECT_EQ(fixture.ctx->lexer.items.previous_item_count, previous_count) << c.generation;
    EXPECT_FALSE(generation_pending(fixture.ctx->lexer));
  }
}

TEST(GenerationRecords, AValueLeavingTheIntegerRangeIsAFaultAndNothingIsGenerated) {
  // The range is checked across all N records before any is produced. In the first case 2147483640
  // + 7 still fits, but the eighth record would not, so none of the eight appears.
  for (const char* text : {"2147483640 2\n*+8 1 1\nNEXT\n", "1 -2147483640\n*+2 0 -5\nNEXT\n",
                           "1 2\n*+3 2147483647 0\nNEXT\n"}) {
    LexerFixture fixture(text);
    const std::vector<std::string> records = read_all_records(*fixture.ctx);
    ASSERT_EQ(records.size(), 3u) << text;
    EXPECT_EQ(records[1], "TEXT:NEXT") << text;
    EXPECT_EQ(fixture.messages(), kPrefix + "GENERATED INTEGER OUT OF RANGE\n") << text;
  }
}

TEST(GenerationRecords, NoRecordsAndEndOfFile) {
  // A count of 0 or less produces no records and no further record.
  LexerFixture none("1 2\n*+0 1\n*+-2 1\nNEXT\n");
  EXPECT_EQ(read_all_records(*none.ctx), (Records{"INT:1 INT:2", "TEXT:NEXT", "EOF"}));
  // End of file during a generation run: the generated records come first.
  LexerFixture run("1 2\n*+3 1 1\n");
  EXPECT_EQ(read_all_records(*run.ctx),
            (Records{"INT:1 INT:2", "INT:2 INT:3", "INT:3 INT:4", "INT:4 INT:5", "EOF"}));
  // End of file inside a generation record: nothing is generated.
  LexerFixture cut("1 2\n*+3 1 +\n");
  EXPECT_EQ(read_all_records(*cut.ctx), (Records{"INT:1 INT:2", "EOF"}));
  EXPECT_FALSE(generation_pending(cut.ctx->lexer));
}

}  // namespace
}  // namespace zel
