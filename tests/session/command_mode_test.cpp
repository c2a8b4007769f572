/*
 * Runs command mode through SessionTest on short scripts and checks what each command leaves in
 * the session. This covers the WIDTH, LINES, TOLERANCE, USER and CHECK/NOCHECK settings, the
 * activity handed back to the main routine, and batch behaviour. Each case calls start anew, then
 * run_command_mode, then inspects the returned context and the output.
 */
#include <gtest/gtest.h>

#include "lexer/item_access.h"
#include "services/record_reader.h"
#include "storage/database_files.h"
#include "support/session_fixture.h"

namespace zel {
namespace {

using CommandMode = SessionTest;

TEST_F(CommandMode, SettingsCommandsChangeTheSessionState) {
  struct Case {
    const char* script;
    Word width;
    Word lines;
  };
  // WIDTH is raised to 20 below it (10 gives 20) and lowered to 132 above it (200 gives 132). A
  // negative value leaves the setting at its start value 0, as LINES -3 does. "WIDTH X" keeps the
  // 90 set before it.
  const Case cases[] = {
      {"WIDTH 10\nEXIT\n", 20, 0},          {"WIDTH 200\nEXIT\n", 132, 0},
      {"WIDTH 80\nEXIT\n", 80, 0},          {"WIDTH -4\nEXIT\n", 0, 0},
      {"WIDTH 20\nEXIT\n", 20, 0},          {"WIDTH 132\nEXIT\n", 132, 0},
      {"LINES 60\nEXIT\n", 0, 60},          {"LINES -3\nEXIT\n", 0, 0},
      {"WIDTH 90\nWIDTH X\nEXIT\n", 90, 0},
  };
  for (const Case& c : cases) {
    Context& session = start(c.script);
    run_command_mode();
    EXPECT_EQ(session.report.layout.width_setting, c.width) << c.script;
    EXPECT_EQ(session.report.layout.lines_setting, c.lines) << c.script;
    // Every script ends in EXIT, so the activity is always kActivityExit.
    EXPECT_EQ(session.storage.db.activity, kActivityExit);
  }
}

TEST_F(CommandMode, ToleranceTakesOnlyARealAndPercentDividesIt) {
  // The integer 5 is refused. "5.0 PERCENT" stores 0.05 and sets the percent flag.
  Context& session = start("TOLERANCE 5\nTOLERANCE 5.0 PERCENT\nEXIT\n");
  run_command_mode();
  EXPECT_NE(output().find(" -ERROR- INVALID COMMAND - RETYPE IT"), std::string::npos);
  EXPECT_FLOAT_EQ(session.storage.db.tolerance, 0.05f);
  EXPECT_EQ(session.storage.db.percent_tolerance, 1);

  // The abbreviation TOL is accepted, and without PERCENT the value is stored as given with the
  // flag at 0.
  Context& again = start("TOL 2.5\nEXIT\n");
  run_command_mode();
  EXPECT_FLOAT_EQ(again.storage.db.tolerance, 2.5f);
  EXPECT_EQ(again.storage.db.percent_tolerance, 0);
}

TEST_F(CommandMode, UserAndRuleCheckingSettings) {
  // The nine-character password is refused, so it stays "NONE", but the NOCHECK after it still
  // applies.
  Context& session = start("USER ABCDEFGHI\nNOCHECK\nEXIT\n");
  run_command_mode();
  EXPECT_EQ(session.storage.db.user_password, make_name8("NONE"));
  EXPECT_EQ(session.storage.db.rule_checking, 0);
  EXPECT_NE(output().find(" -ERROR- PASSWORDS MUST BE 1-8 ALPHANUMERIC CHARACTERS"),
            std::string::npos);

  // CHECK after NOCHECK turns rule checking back on.
  Context& again = start("USER SECRET\nNOCHECK\nCHECK\nEXIT\n");
  run_command_mode();
  EXPECT_EQ(again.storage.db.user_password, make_name8("SECRET"));
  EXPECT_EQ(again.storage.db.rule_checking, 1);
}

TEST_F(CommandMode, HandsDefineLoadAndMenuToTheMainRoutine) {
  // None of these scripts has EXIT. Command mode returns with the activity set and the program not
  // ended.
  const std::pair<const char*, Name8> cases[] = {
      {"DEFINE X\n", kActivityDefine},
      {"MENU\n", kActivityMenu},
      {"QUIT ALL\n", kActivityExit},
  };
  for (const auto& [script, activity] : cases) {
    Context& session = start(script);
    run_command_mode();
    EXPECT_FALSE(ended) << script;
    EXPECT_EQ(session.storage.db.activity, activity) << script;
  }
}

TEST_F(CommandMode, BatchModeRefusesMenuAndEndsAtTheEndOfInput) {
  // Batch is set after start but before running. MENU is refused with a message, the later WIDTH
  // still applies, and the end of input ends the program.
  Context& session = start("MENU\nWIDTH 30\n");
  session.session.units.batch = 1;
  run_command_mode();
  EXPECT_TRUE(ended);
  EXPECT_EQ(session.report.layout.width_setting, 30);
  EXPECT_NE(output().find(" \n -ERROR- MENU MODE NOT ALLOWED IN BATCH\n \n"), std::string::npos);
}

}  // namespace
}  // namespace zel
