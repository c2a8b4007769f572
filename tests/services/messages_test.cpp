/*
 * Checks that WARN writes each code's fixed text, with the names padded or cut in place, that
 * other codes write nothing, that messages follow the message unit, and that code 6 sends input
 * back to the terminal. It also checks integer_field. The fixture's warn helper isolates the
 * output of a single call, so cases that share one console in a loop never see each other's text.
 */
#include "services/messages.h"

#include <gtest/gtest.h>

#include "context.h"
#include "session/dispatcher.h"

namespace zel {
namespace {

class Messages : public ::testing::Test {
 protected:
  // Records the console's output length before WARN and returns only the suffix added after it.
  std::string warn(Word code, const char* name1 = "", const char* name2 = "") {
    const std::size_t before = console->output().size();
    WARN(ctx, code, make_name8(name1), make_name8(name2));
    return console->output().substr(before);
  }
  // The raw pointer is kept only for reading output. Members are initialized in declaration order,
  // so it is set before ctx takes ownership of it through the unique_ptr.
  StringConsole* console = new StringConsole("");
  Context ctx{std::unique_ptr<Console>(console)};
};

TEST_F(Messages, EveryCodeWritesItsFixedText) {
  struct Case {
    Word code;
    const char* name1;
    const char* name2;
    const char* text;
  };
  // Names show padded to eight characters, as "PARTS" followed by three blanks. The two code 7
  // rows show the wording depends on the names given. Code 12 shows "INVENTOR" cut to "INVENTO".
  const Case cases[] = {
      {1, "PARTS", "", " -ERROR- PARTS    IS NOT A RECOGNIZED RELATION NAME\n"},
      {2, "", "", " -ERROR- UNDEFINED RELATION\n"},
      {3, "COLOR", "PARTS", " -ERROR- ATTRIBUTE COLOR    IS NOT IN THE RELATION PARTS   \n"},
      {4, "", "", " -ERROR- SYNTAX IS INCORRECT FOR THE COMMAND\n"},
      {5, "", "", " -ERROR- SYNTAX IS INCORRECT FOR THE WHERE CLAUSE\n"},
      {6, "", "", " \n \n COMMAND TERMINATED - ENTER NEXT COMMAND\n \n"},
      {7, "ATTRIBUT", "E", " -ERROR- ATTRIBUTE NAMES MAY NOT EXCEED 8 CHARACTERS\n"},
      {7, "RELATION", "", " -ERROR- RELATION  NAMES MAY NOT EXCEED 8 CHARACTERS\n"},
      {9, "PARTS", "", " -ERROR- UNAUTHORIZED ACCESS TO RELATION PARTS   \n"},
      {10, "", "", " -ERROR- DATA FILES DO NOT CONTAIN A ZEL DATA BASE\n"},
      {11, "", "", " -ERROR- DATA BASE NAME DOES NOT MATCH FILE CONTENTS\n"},
      {12, "INVENTOR", "", " -ERROR- THE INVENTO DATABASE FILES ARE INCOMPATIBLE\n"},
      {13, "MYDB", "", " \n -ERROR- THE MYDB    DATABASE IS ATTACHED IN READ ONLY MODE\n \n"},
      {14, "MYDB", "", " \n THE MYDB    DATABASE IS BEING UPDATED - PLEASE TRY LATER\n \n"},
      {15, "MYDB", "", " -ERROR- DATABASE MYDB    IS NOT A LOCAL FILE\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(warn(c.code, c.name1, c.name2), c.text) << c.code;
}

TEST_F(Messages, CodesOutsideTheTableAndCode8WriteNothing) {
  // 8 lies inside the range 1 to 15 but has no text. 0, -1, 16 and 2100 fall outside it.
  for (Word code : {0, 8, 16, -1, 2100}) EXPECT_EQ(warn(code, "X", "Y"), "") << code;
}

TEST_F(Messages, GoToTheMessageUnit) {
  // With the message unit pointed at the output file unit, nothing reaches the console.
  ctx.session.units.message_unit = kOutputFileUnit;
  EXPECT_EQ(warn(2), "");
}

TEST_F(Messages, CommandTerminatedSendsTheInputBackToTheTerminal) {
  // Input is moved to the file first, so the checks below show that code 6 itself restored both
  // the unit and the flag.
  ctx.session.units.input_unit = kInputFileUnit;
  ctx.session.units.input_is_terminal = 0;
  warn(6);
  EXPECT_EQ(ctx.session.units.input_unit, kTerminalInputUnit);
  EXPECT_EQ(ctx.session.units.input_is_terminal, 1);
}

TEST(IntegerField, RightAlignedOrBlankWhenTooWide) {
  EXPECT_EQ(integer_field(20, 4), "  20");
  EXPECT_EQ(integer_field(-5, 3), " -5");
  EXPECT_EQ(integer_field(2105, 5), " 2105");
  // Six characters do not fit in five, so the whole field is blanks rather than a cut number.
  EXPECT_EQ(integer_field(123456, 5), "     ");
}

}  // namespace
}  // namespace zel
