/*
 * Checks how SETOUT and SETIN switch the report and input units between the terminal and files in
 * the fixture's folder, and how the message unit follows them. While input comes from the
 * terminal, messages stay there. Once input also comes from a file, a later SETOUT sends messages
 * to the output file. Switching back by the terminal names restores every unit and flag and closes
 * both file units, and names holding a slash open nothing.
 */
#include <gtest/gtest.h>

#include "support/session_fixture.h"

namespace zel {
namespace {

using SwitchingUnits = SessionTest;

TEST_F(SwitchingUnits, OutputFileTakesReportsAndMessagesFollowTheInput) {
  Context& session = start("");
  // The named output file is created at once.
  SETOUT(session, make_name8("REPORT"));
  EXPECT_EQ(session.session.units.report_unit, kOutputFileUnit);
  EXPECT_EQ(session.session.units.message_unit,
            kTerminalOutputUnit);  // the user is at the terminal
  EXPECT_EQ(session.session.units.output_is_terminal, 0);
  EXPECT_TRUE(file_exists("REPORT"));

  SETIN(session, make_name8("CMDS"));  // a missing input file is created empty
  EXPECT_EQ(session.session.units.input_unit, kInputFileUnit);
  EXPECT_EQ(session.session.units.input_is_terminal, 0);
  EXPECT_TRUE(file_exists("CMDS"));
  // The message unit is chosen when SETOUT runs, so this second call moves messages now that input
  // is from a file.
  SETOUT(session, make_name8("REPORT2"));
  EXPECT_EQ(session.session.units.message_unit, kOutputFileUnit);  // nobody at the terminal

  // Both switches are needed before all units and flags are back at the terminal.
  SETOUT(session, kTerminalOutputName);
  SETIN(session, kTerminalInputName);
  EXPECT_EQ(session.session.units.report_unit, kTerminalOutputUnit);
  EXPECT_EQ(session.session.units.message_unit, kTerminalOutputUnit);
  EXPECT_EQ(session.session.units.output_is_terminal, 1);
  EXPECT_EQ(session.session.units.input_unit, kTerminalInputUnit);
  EXPECT_EQ(session.session.units.input_is_terminal, 1);
  EXPECT_FALSE(session.platform.text_units.is_open(kInputFileUnit));
  EXPECT_FALSE(session.platform.text_units.is_open(kOutputFileUnit));
}

TEST_F(SwitchingUnits, NamesHoldingASlashAreNeverOpened) {
  Context& session = start("");
  // SUB exists, so the refusal of "SUB/X" comes from the slash and not from a missing directory.
  std::filesystem::create_directory(folder / "SUB");
  SETOUT(session, make_name8("SUB/X"));
  SETIN(session, make_name8("../Y"));
  EXPECT_FALSE(file_exists("SUB/X"));
  EXPECT_FALSE(std::filesystem::exists(folder.parent_path() / "Y"));
  EXPECT_FALSE(session.platform.text_units.is_open(kInputFileUnit));
  EXPECT_FALSE(session.platform.text_units.is_open(kOutputFileUnit));
}

}  // namespace
}  // namespace zel
