/*
 * Drives LODREC through the SessionTest fixture, feeding scripts as terminal input. It checks
 * which records reach the caller and how QUIT, HELP, INPUT and terminal end-of-file are handled.
 * It also checks that a pending storage status stops the program. read_record turns the ProgramEnd
 * exception into false, so a test can step through the input record by record, and item1 gives the
 * first lexer item trimmed.
 */
#include "services/record_reader.h"

#include <gtest/gtest.h>

#include <fstream>

#include "lexer/item_access.h"
#include "services/messages.h"
#include "support/session_fixture.h"

namespace zel {
namespace {

using RecordReader = SessionTest;

// Reads one record; false when the program ended instead.
bool read_record(Context& session) {
  // Any exception other than ProgramEnd propagates and fails the test.
  try {
    LODREC(session);
    return true;
  } catch (const ProgramEnd&) {
    return false;
  }
}

std::string item1(const Context& session) {
  return name8_trimmed(item_name8(session.lexer, 1));
}

TEST_F(RecordReader, ControlRecordsWithOtherShapesGoToTheCaller) {
  Context& session = start("ECHO ON\nQUIT NOW\nQUIT A B C\nINPUT\nHELP 5\nEXIT\n");
  // The counts are what LXITEM reports for each record, as four for "QUIT A B C". Only a bare
  // "QUIT" ends the program, as the next test shows.
  const std::pair<const char*, Word> expected[] = {{"ECHO", 2},  {"QUIT", 2}, {"QUIT", 4},
                                                   {"INPUT", 1}, {"HELP", 2}, {"EXIT", 1}};
  for (const auto& [word, count] : expected) {
    ASSERT_TRUE(read_record(session));
    EXPECT_EQ(item1(session), word);
    EXPECT_EQ(LXITEM(session.lexer), count) << word;
  }
}

TEST_F(RecordReader, QuitAloneEndsTheProgram) {
  Context& session = start("quit\nQUIT\nWIDTH 5\n");
  ASSERT_TRUE(read_record(session));  // case is significant: "quit" is an ordinary record
  EXPECT_EQ(item1(session), "quit");
  // The bare "QUIT" ends the program before "WIDTH 5" is read.
  EXPECT_FALSE(read_record(session));
}

TEST_F(RecordReader, HelpIsAboutTheRecordBeforeIt) {
  Context& session = start("SELECT A FROM R\nHELP\n");
  ASSERT_TRUE(read_record(session));
  EXPECT_EQ(session.storage.db.help_context, make_word("SEL"));
  EXPECT_FALSE(read_record(session));  // HELP is handled, then the input ends
  // Handling HELP leaves the context from the SELECT record unchanged.
  EXPECT_EQ(session.storage.db.help_context, make_word("SEL"));
}

TEST_F(RecordReader, InputNamesTheFileByItsFirstSevenCharacters) {
  // "LONGNAMES" has nine characters, so only "LONGNAM" is opened. "../UP" is refused with the
  // file-name message.
  Context& session = start("INPUT LONGNAMES\nINPUT ../UP\nEXIT\n");
  // The file is written after start but before the first read, which is when the INPUT record is
  // processed.
  std::ofstream(folder / "LONGNAM") << "WIDTH 40\n";
  ASSERT_TRUE(read_record(session));
  EXPECT_EQ(item1(session), "WIDTH");  // read from the file
  ASSERT_TRUE(read_record(session));   // the file ends: back to the terminal
  EXPECT_EQ(item1(session), "EXIT");
  EXPECT_FALSE(file_exists("LONGNAMES"));
  EXPECT_NE(output().find(" -ERROR- FILE NAMES MUST BE 1-7 ALPHANUMERIC CHARACTERS"),
            std::string::npos);
  // The refused name creates nothing outside the folder.
  EXPECT_FALSE(std::filesystem::exists(folder.parent_path() / "UP"));
}

TEST_F(RecordReader, TerminalEndOfFileIsReadElevenTimesThenTheProgramEnds) {
  Context& session = start("");
  EXPECT_FALSE(read_record(session));
  std::string prompts;
  for (int k = 0; k < 11; ++k) prompts += "R>";
  // Empty terminal input is read eleven times, each after an "R>" prompt, before the warning is
  // written and the program ends.
  EXPECT_EQ(output(), prompts +
                          " -WARNING- END-OF-FILE ENCOUNTERED ON \"INPUT\"\n"
                          "           THE DATABASE FILES ARE LOCAL\n \n");
}

TEST_F(RecordReader, APendingStorageFaultStopsTheProgramBeforeReading) {
  Context& session = start("WIDTH 5\n");
  // The status is set before reading. LODREC reports it as a system error and throws ProgramEnd
  // with exit status 1 without reading "WIDTH 5".
  session.storage.status = 1001;
  try {
    LODREC(session);
    FAIL() << "the program went on";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_status, 1);
  }
  EXPECT_EQ(output(), " \n SYSTEM ERROR 1001\n \n");
}

}  // namespace
}  // namespace zel
