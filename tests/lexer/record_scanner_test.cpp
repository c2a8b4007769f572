/*
 * Drives LXLREC over whole inputs and checks the records it builds, each described as TYPE:value
 * items. The parameterised cases compare the list of records, ending in EOF, and expect no
 * messages. The named tests cover the item table's limits of 100 items and 1160 text characters,
 * the quiet mode that returns a code in ierr, and records taken from a packed text instead of the
 * input unit. They also cover the echo of input lines, the cut at 80 characters, the } shell
 * escape and the prompt.
 */
#include "lexer/record_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/lexer_test_support.h"

namespace zel {
namespace {

using testing::LexerFixture;
using testing::read_all_records;
using Records = std::vector<std::string>;

// The name becomes the instance's test name; records holds one description per record, the last
// being EOF.
struct ScanCase {
  const char* name;
  std::string input;
  Records records;
};

class RecordScanning : public ::testing::TestWithParam<ScanCase> {};

TEST_P(RecordScanning, GivesTheRecordsAndItems) {
  LexerFixture fixture(GetParam().input);
  EXPECT_EQ(read_all_records(*fixture.ctx), GetParam().records);
  EXPECT_EQ(fixture.messages(), "");
}

// A + ending a line joins the next line into the same record, even when glued to a number. A quote
// closes its item at once. When the input ends inside a quote, a comment or a continuation, the
// partial record is dropped and only EOF is left.
INSTANTIATE_TEST_SUITE_P(
    Lines, RecordScanning,
    ::testing::Values(
        ScanCase{"Separators",
                 "LIST ; SELECT ALL FROM X\nA$B\n",
                 {"TEXT:LIST", "TEXT:SELECT TEXT:ALL TEXT:FROM TEXT:X", "TEXT:A", "TEXT:B", "EOF"}},
        ScanCase{"SeparatorAtLineEndAndEmptyRecords", "A;\n;;B;\n", {"TEXT:A", "TEXT:B", "EOF"}},
        ScanCase{
            "Continuation", "SELECT A +\nFROM R\n", {"TEXT:SELECT TEXT:A TEXT:FROM TEXT:R", "EOF"}},
        ScanCase{"ContinuationMarkGlued", "12+\n34\n", {"INT:12 INT:34", "EOF"}},
        ScanCase{"Commas",
                 "A,,B\nA , B\n1,,3\n,X\nA,,\n",
                 {"TEXT:A NULL TEXT:B", "TEXT:A TEXT:B", "INT:1 NULL INT:3", "TEXT:X",
                  "TEXT:A NULL", "EOF"}},
        ScanCase{"CommasAcrossContinuation", "A,+\n,B\n", {"TEXT:A NULL TEXT:B", "EOF"}},
        ScanCase{"Numbers",
                 "12 -12 +7 1.5 1E3 E5 1.2.3 12A -1.5E-2 .5 5. - . 1E 1e3\n",
                 {"INT:12 INT:-12 INT:7 REAL:1.5 REAL:1000 TEXT:E5 TEXT:1.2.3 TEXT:12A "
                  "REAL:-0.015 REAL:0.5 REAL:5 TEXT:- TEXT:. TEXT:1E TEXT:1e3",
                  "EOF"}},
        ScanCase{
            "NumberLimits",
            "2147483647 -2147483648 2147483648 1E38 1E39 9E38 1E-38 123456789012345678901234\n",
            {"INT:2147483647 INT:-2147483648 TEXT:2147483648 REAL:1e+38 TEXT:1E39 TEXT:9E38 "
             "REAL:1e-38 TEXT:123456789012345678901234",
             "EOF"}},
        ScanCase{"SingleCharacterItems",
                 "A=B (X) C==D\n",
                 {"TEXT:A TEXT:= TEXT:B TEXT:( TEXT:X TEXT:) TEXT:C TEXT:= TEXT:= TEXT:D", "EOF"}},
        ScanCase{"QuotedTexts",
                 "\"IT\"\"S\" \"A B,C;D$\" \"12\" \"\"\n",
                 {"TEXT:IT\"S TEXT:A B,C;D$ TEXT:12 TEXT:", "EOF"}},
        ScanCase{"QuoteRunsOverLines",
                 "TITLE \"ABC\nDEF\" X\n",
                 {"TEXT:TITLE TEXT:ABCDEF TEXT:X", "EOF"}},
        ScanCase{"QuoteStartsNextItem", "\"AB\"CD\n", {"TEXT:AB TEXT:CD", "EOF"}},
        ScanCase{
            "Comments", "*( SOME WORDS ) X\nA */ B ; C / D\n", {"TEXT:X", "TEXT:A TEXT:D", "EOF"}},
        ScanCase{"CommentRunsOverLines",
                 "A *( NOTE ;\nSTILL ) B\n*( ONLY A COMMENT )\nC\n",
                 {"TEXT:A TEXT:B", "TEXT:C", "EOF"}},
        ScanCase{"BlankLinesSkipped", "\n   \nX\n\n", {"TEXT:X", "EOF"}},
        ScanCase{"CarriageReturnDropped", "A B +\r\nC\r\n", {"TEXT:A TEXT:B TEXT:C", "EOF"}},
        ScanCase{"BinaryBytes",
                 std::string("A\x01\xff B\0C\n", 8),
                 {std::string("TEXT:A\x01\xff TEXT:B\0C", 17), "EOF"}},
        ScanCase{"EndOfFileInsideQuote", "X \"OPEN\nMORE\n", {"EOF"}},
        ScanCase{"EndOfFileInsideComment", "A *( OPEN\n", {"EOF"}},
        ScanCase{"EndOfFileInsideContinuation", "A +\n", {"EOF"}},
        ScanCase{"LastLineWithoutLineEnd", "A B", {"TEXT:A TEXT:B", "EOF"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordScanner, PreviousRecordSurvivesOneRecord) {
  LexerFixture fixture("A 1\nB\n");
  // The second call scans B but keeps the first record in the previous_ fields. The arrays count
  // from 0, so index 1 is the integer 1.
  LXLREC(fixture.ctx->lexer, fixture.ctx->platform);
  LXLREC(fixture.ctx->lexer, fixture.ctx->platform);
  const ItemTable& items = fixture.ctx->lexer.items;
  EXPECT_EQ(items.previous_item_count, 2);
  EXPECT_EQ(items.previous_types[1], kTypeInt);
  EXPECT_EQ(items.previous_int_values[1], 1);
  EXPECT_EQ(char_at(items.previous_text, 1), 'A');
}

// 100 items "1," over four continued lines.
std::string hundred_items() {
  std::string lines;
  for (int line = 0; line < 4; ++line) {
    // Each of the four lines holds 25 items of 1, and every line but the last ends in + to
    // continue the record. A single trailing comma adds no item.
    for (int n = 0; n < 25; ++n) lines += "1,";
    lines += line < 3 ? "+\n" : "";
  }
  return lines;
}

TEST(RecordScanner, HundredItemsFitTheHundredAndFirstIsRefused) {
  // The first record has exactly 100 items. The second gets a 101st item, 2, so it is dropped with
  // one message, and the record after its ; is read.
  LexerFixture fixture(hundred_items() + "\n" + hundred_items() + "2 ; OK\n");
  LXLREC(fixture.ctx->lexer, fixture.ctx->platform);
  EXPECT_EQ(LXITEM(fixture.ctx->lexer), 100);
  LXLREC(fixture.ctx->lexer, fixture.ctx->platform);
  EXPECT_EQ(testing::describe_record(*fixture.ctx), "TEXT:OK");
  EXPECT_EQ(fixture.messages(), " *** ERROR *** - MAX OF 100 ITEMS EXCEEDED\n");
}

TEST(RecordScanner, TextLimitCountsEveryCharacterOfTheRecord) {
  // 16 quoted texts of 72 characters fill 1152 positions; 8 more fit, 9 do not.
  std::string lines;
  const std::string text72(72, 'T');
  for (int n = 0; n < 16; ++n) lines += "\"" + text72 + "\" +\n";
  LexerFixture fixture(lines + "\"12345678\"\n" + lines + "\"123456789\" ; NEXT\n");
  LXLREC(fixture.ctx->lexer, fixture.ctx->platform);
  EXPECT_EQ(LXITEM(fixture.ctx->lexer), 17);
  EXPECT_EQ(fixture.ctx->lexer.items.next_free_char, 1161);
  LXLREC(fixture.ctx->lexer, fixture.ctx->platform);
  EXPECT_EQ(testing::describe_record(*fixture.ctx), "TEXT:NEXT");
  EXPECT_EQ(fixture.messages(), " *** ERROR *** - TOTAL TEXT CHARACTERS FOR RECORD EXCEEDS 1160\n");
}

TEST(RecordScanner, QuietFaultReturnsTheCodeAtOnce) {
  LexerFixture fixture(hundred_items() + "2\nB\n");
  Word ierr = 0;
  // The argument 1 asks for the quiet mode: the fault goes back as ierr 3 with no message, and the
  // next call starts afresh with ierr 0.
  LXLREC(fixture.ctx->lexer, fixture.ctx->platform, {}, 0, 1, ierr);
  EXPECT_EQ(ierr, 3);
  EXPECT_EQ(fixture.messages(), "");
  LXLREC(fixture.ctx->lexer, fixture.ctx->platform, {}, 0, 1, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(testing::describe_record(*fixture.ctx), "TEXT:B");
}

TEST(RecordScanner, FaultyRecordIsDroppedWithItsContinuationLines) {
  // After the fault the scanner skips the record's continuation lines, including a quoted text
  // that holds ; and +, so only NEXT survives.
  LexerFixture fixture(hundred_items() + "+\n2 3 +\n\"STILL ; IN +\nQUOTE\" ; NEXT\n");
  EXPECT_EQ(read_all_records(*fixture.ctx), (Records{"TEXT:NEXT", "EOF"}));
  EXPECT_EQ(fixture.messages(), " *** ERROR *** - MAX OF 100 ITEMS EXCEEDED\n");
}

TEST(RecordScanner, RecordsFromAPackedText) {
  LexerFixture fixture("FROM THE UNIT\n");
  std::array<Word, 40> text{};
  std::string source = "LOAD  PARTS";
  source.resize(80, ' ');
  source += "MORE";
  pack_text(source, text);
  Word ierr = 0;
  // Only the first 16 characters of the text are scanned, so MORE, at positions 81 to 84, is left
  // out.
  LXLREC(fixture.ctx->lexer, fixture.ctx->platform, text, 16, 0, ierr);
  EXPECT_EQ(testing::describe_record(*fixture.ctx), "TEXT:LOAD TEXT:PARTS");
  // A continuation runs into the second 80-character line of the text.
  source[79] = '+';
  pack_text(source, text);
  LXLREC(fixture.ctx->lexer, fixture.ctx->platform, text, 84, 0, ierr);
  EXPECT_EQ(testing::describe_record(*fixture.ctx), "TEXT:LOAD TEXT:PARTS TEXT:MORE");
  // A length of 0 reads from the input unit again.
  LXLREC(fixture.ctx->lexer, fixture.ctx->platform, text, 0, 0, ierr);
  EXPECT_EQ(testing::describe_record(*fixture.ctx), "TEXT:FROM TEXT:THE TEXT:UNIT");
  EXPECT_EQ(fixture.console->output(), "@@");  // no echo, prompt only for the unit
}

TEST(LineReader, EchoesEveryLineReadFromTheInputUnit) {
  LexerFixture fixture("A ; B\n\nC\n", /*echo=*/true);
  LXLREC(fixture.ctx->lexer, fixture.ctx->platform);
  LXLREC(fixture.ctx->lexer, fixture.ctx->platform);
  LXLREC(fixture.ctx->lexer, fixture.ctx->platform);
  const std::string pad80(80, ' ');
  const std::string pad75(75, ' ');
  // Each echoed line is padded to 80 characters: A ; B is 5 characters followed by 75 blanks, and
  // the empty line is echoed as 80 blanks.
  EXPECT_EQ(fixture.messages(), " INPUT LINE ... A ; B" + pad75 + "\n INPUT LINE ... " + pad80 +
                                    "\n INPUT LINE ... C" + std::string(79, ' ') + "\n");
}

TEST(LineReader, LongLineIsCutWithAWarning) {
  const std::string line = std::string(78, 'A') + " B C";
  // The first line has 82 characters; the cut at 80 keeps B and loses C, with one warning. The
  // second line has only blanks past column 80 and gives no warning.
  LexerFixture fixture(line + "\n" + std::string(80, 'D') + "     \n");
  EXPECT_EQ(read_all_records(*fixture.ctx), (Records{"TEXT:" + std::string(78, 'A') + " TEXT:B",
                                                     "TEXT:" + std::string(80, 'D'), "EOF"}));
  EXPECT_EQ(fixture.messages(), " -WARNING- INPUT LINE LONGER THAN 80 CHARACTERS - TRUNCATED\n");
}

TEST(LineReader, BraceEscapeOnlyStartsARecord) {
  LexerFixture fixture(
      "}ls -l   \n"
      "A +\n"
      "}NOT A COMMAND\n"
      "\"OPEN\n"
      "}QUOTED\" *( COMMENT\n"
      "}IN COMMENT )\n"
      "B ; }REST OF LINE\n");
  // Only a } that opens a line starting a new record passes the line to the shell, with its
  // trailing blanks dropped. After a continuation, inside a quote, or after a ; it is ordinary
  // text; inside a comment it is skipped.
  EXPECT_EQ(read_all_records(*fixture.ctx),
            (Records{"TEXT:A TEXT:}NOT TEXT:A TEXT:COMMAND", "TEXT:OPEN}QUOTED", "TEXT:B",
                     "TEXT:}REST TEXT:OF TEXT:LINE", "EOF"}));
  EXPECT_EQ(fixture.shell_lines, (std::vector<std::string>{"ls -l"}));
}

TEST(LineReader, PromptIsShownOnlyAtTheTerminal) {
  LexerFixture fixture("A\n");
  LXSET(fixture.ctx->lexer, make_word("PROM"), make_word("R>"));
  LXLREC(fixture.ctx->lexer, fixture.ctx->platform);
  EXPECT_EQ(fixture.console->output(), "R>");
  // The output still holds only the first prompt, so no prompt was written for unit 10.
  LXSET(fixture.ctx->lexer, make_word("INPT"), 10);  // unit 10 is not open: end of file
  LXLREC(fixture.ctx->lexer, fixture.ctx->platform);
  EXPECT_EQ(testing::describe_record(*fixture.ctx), "EOF");
  EXPECT_TRUE(fixture.ctx->lexer.items.end_of_file);
  EXPECT_EQ(fixture.console->output(), "R>");
}

TEST(RecordScanner, RecordFromATextKeepsTheRestOfTheInputLine) {
  LexerFixture fixture("A ; B\n");
  LXLREC(fixture.ctx->lexer, fixture.ctx->platform);
  std::array<Word, 4> text{};
  pack_text("LOAD PARTS ; IGNORED", text);
  Word ierr = 0;
  // The text's record ends at its ;, and IGNORED is dropped. The B left on the input line after
  // its ; is still read by the next call.
  LXLREC(fixture.ctx->lexer, fixture.ctx->platform, text, 20, 0, ierr);
  EXPECT_EQ(testing::describe_record(*fixture.ctx), "TEXT:LOAD TEXT:PARTS");
  LXLREC(fixture.ctx->lexer, fixture.ctx->platform);
  EXPECT_EQ(testing::describe_record(*fixture.ctx), "TEXT:B");
}

}  // namespace
}  // namespace zel
