// Every failure of a text unit or a database file is told, naming the file
// and the reason, and the session goes on with the unit it had.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "services/messages.h"
#include "services/record_reader.h"
#include "storage/database_files.h"
#include "storage/record_io.h"
#include "storage/storage_state.h"
#include "support/database_from_script.h"

namespace zel {
namespace {

using IoFailures = SessionTest;
using DatabaseIoFailures = DatabaseFromScript;

// The closing line of a whole run; finding it shows the session went on to its end after the
// fault.
constexpr const char* kEndLine = " END ZEL EXECUTION";

// Whether a file can be made in FOLDER although its mode forbids it (the
// tests run as root in CI): such a folder cannot show a refusal.
bool folder_writable_anyway(const std::filesystem::path& folder) {
  // Tries to make a probe file and removes it whatever the outcome; removing a file that was never
  // made just returns false.
  const auto probe = folder / "PROBE";
  const bool made = std::ofstream(probe).good();
  std::filesystem::remove(probe);
  return made;
}

// Makes the folder read-only for the life of the object.
class ReadOnlyFolder {
 public:
  // Leaves the owner read and search rights only, so files can be opened but not created; the
  // destructor gives full owner rights back when the test ends.
  explicit ReadOnlyFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::filesystem::permissions(
        folder_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  }
  ~ReadOnlyFolder() { std::filesystem::permissions(folder_, std::filesystem::perms::owner_all); }

 private:
  std::filesystem::path folder_;
};

// A directory named as the output or input file cannot be opened; each case checks the message,
// that TITLE still printed on the terminal, that both units stayed the terminal ones and that EXIT
// was still reached.
TEST_F(IoFailures, OutputAndInputThatCannotBeOpenedAreToldAndTheUnitsStay) {
  std::filesystem::create_directory(folder / "DIR");
  struct Case {
    const char* script;
    const char* message;
  };
  const Case cases[] = {
      {"OUTPUT DIR\nTITLE HELLO\nEXIT\n", " -ERROR- CANNOT OPEN OUTPUT FILE DIR: IS A DIRECTORY"},
      {"INPUT DIR\nTITLE HELLO\nEXIT\n", " -ERROR- CANNOT OPEN INPUT FILE DIR: IS A DIRECTORY"},
  };
  for (const Case& c : cases) {
    Context& session = start(c.script);
    run_command_mode();
    EXPECT_EQ(count(c.message), 1) << output();
    // The title still reached the terminal: the units were not switched.
    EXPECT_EQ(count("HELLO"), 1) << output();
    EXPECT_EQ(session.session.units.report_unit, kTerminalOutputUnit);
    EXPECT_EQ(session.session.units.input_unit, kTerminalInputUnit);
    EXPECT_EQ(session.storage.db.activity, kActivityExit);
  }
}

TEST_F(IoFailures, AFailedOutputKeepsTheReportFileInUse) {
  std::filesystem::create_directory(folder / "DIR");
  // After OUTPUT REPORT, the refused OUTPUT DIR leaves REPORT as the report unit, so TITLE TWO
  // lands in the same file as TITLE ONE.
  start("OUTPUT REPORT\nTITLE ONE\nOUTPUT DIR\nTITLE TWO\nOUTPUT TERMINAL\nEXIT\n");
  run_command_mode();
  EXPECT_EQ(count(" -ERROR- CANNOT OPEN OUTPUT FILE DIR: IS A DIRECTORY"), 1) << output();
  const std::string report = scratch.text_of("REPORT");
  EXPECT_NE(report.find("ONE"), std::string::npos) << report;
  EXPECT_NE(report.find("TWO"), std::string::npos) << report;
}

TEST_F(IoFailures, OutputInAReadOnlyFolderIsTold) {
  ReadOnlyFolder read_only(folder);
  // Checked after the permissions change, since it tests the folder in its read-only state.
  if (folder_writable_anyway(folder)) GTEST_SKIP() << "the folder stays writable (root)";
  start("OUTPUT REPORT\nTITLE HELLO\nEXIT\n");
  run_command_mode();
  EXPECT_EQ(count(" -ERROR- CANNOT OPEN OUTPUT FILE REPORT: PERMISSION DENIED"), 1) << output();
  EXPECT_EQ(count("HELLO"), 1) << output();
}

TEST_F(IoFailures, DefineInAReadOnlyFolderIsToldAndTheSessionGoesOn) {
  ReadOnlyFolder read_only(folder);
  if (folder_writable_anyway(folder)) GTEST_SKIP() << "the folder stays writable (root)";
  const std::string shown = run_session_from_string("DEFINE SHOP\nOWNER BOSS\nEND\nEXIT\n", folder,
                                                    testing_support::kSessionTime);
  EXPECT_NE(shown.find(" -ERROR- CANNOT OPEN DATABASE FILE SHOP2: PERMISSION DENIED"),
            std::string::npos)
      << shown;
  EXPECT_EQ(shown.find("SYSTEM ERROR"), std::string::npos) << shown;
  EXPECT_NE(shown.find(kEndLine), std::string::npos) << shown;
}

TEST_F(IoFailures, AReportLostOnAFullDiskIsToldAndTheTerminalTakesOver) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // Opening /dev/full succeeds but every write to it fails for lack of space, so the OUTPUT switch
  // goes through and the fault shows only when lines are written.
  std::filesystem::create_symlink("/dev/full", folder / "FULL");
  Context& session = start("OUTPUT FULL\nTITLE HELLO\nDATE\nTITLE AFTER\nEXIT\n");
  run_command_mode();
  // The lost lines show when they are written out: at the next record at
  // the latest, or when the output is switched or the program ends.
  run([&] {
    LODREC(session);
    check_output_file(session, true);
  });
  finish_output_file(session);
  EXPECT_EQ(count(" -ERROR- CANNOT WRITE OUTPUT FILE FULL: NO SPACE LEFT ON DEVICE"), 1)
      << output();
  // Once the write fails, the report falls back to the terminal unit.
  EXPECT_EQ(session.session.units.report_unit, kTerminalOutputUnit);
}

TEST_F(IoFailures, AFullDiskAtTheEndOfTheProgramIsToldOnTheTerminal) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::filesystem::create_symlink("/dev/full", folder / "FULL");
  const std::string shown = run_session_from_string("OUTPUT FULL\nTITLE HELLO\nQUIT\n", folder,
                                                    testing_support::kSessionTime);
  EXPECT_NE(shown.find(" -ERROR- CANNOT WRITE OUTPUT FILE FULL: NO SPACE LEFT ON DEVICE"),
            std::string::npos)
      << shown;
}

TEST_F(IoFailures, AnEndlessInputLineIsReadInBoundedMemoryAndTold) {
  if (!std::filesystem::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero";
  // /dev/zero yields zero bytes without end and no newline, so the reader must give up at a bound;
  // the session then goes on with TITLE and EXIT from the script.
  std::filesystem::create_symlink("/dev/zero", folder / "ZERO");
  Context& session = start("INPUT ZERO\nTITLE HELLO\nEXIT\n");
  run_command_mode();
  EXPECT_EQ(count(" -ERROR- CANNOT READ INPUT FILE ZERO: LINE TOO LONG"), 1) << output();
  EXPECT_EQ(count("HELLO"), 1) << output();
  EXPECT_EQ(session.storage.db.activity, kActivityExit);
}

TEST_F(IoFailures, ALongLineIsCutWithTheWarningHoweverLongItIs) {
  // One line of a million characters, then a normal one: the long line is cut with a single
  // warning and reading goes on to TITLE AFTER.
  std::ofstream(folder / "LONG") << std::string(1'000'000, 'A') << "\nTITLE AFTER\n";
  start("INPUT LONG\nEXIT\n");
  run_command_mode();
  EXPECT_EQ(count(" -WARNING- INPUT LINE LONGER THAN 80 CHARACTERS - TRUNCATED"), 1) << output();
  EXPECT_EQ(count("AFTER"), 1) << output();
}

TEST_F(DatabaseIoFailures, AStorageFaultNamesTheFileAndTheReason) {
  build("DEFINE SHOP\nOWNER BOSS\nATTRIBUTES\nA INTEGER\nRELATIONS\nR WITH A\nEND\n");
  Context& session = open("SHOP", "TITLE X\n");
  // changed set to 1 makes ZLCLOS write the database back, and the single failing write on the
  // data unit makes that write fail, leaving status kStatusDataIo plus EIO.
  session.storage.db.changed = 1;
  session.storage.direct_units.find(kDataUnit)->faults.failing_writes = 1;
  ZLCLOS(session.storage, session.platform);
  ASSERT_EQ(session.storage.status, kStatusDataIo + EIO);
  EXPECT_EQ(storage_fault_message(session, session.storage.status),
            " -ERROR- CANNOT WRITE DATABASE FILE SHOP2: INPUT/OUTPUT ERROR");

  // The next record read reports the pending fault as SYSTEM ERROR 2205 followed by the file
  // message, and ends the session.
  run([&] { LODREC(session); });
  EXPECT_TRUE(ended);
  EXPECT_NE(output_since_open().find(" SYSTEM ERROR 2205\n -ERROR- CANNOT WRITE DATABASE FILE "
                                     "SHOP2: INPUT/OUTPUT ERROR\n"),
            std::string::npos)
      << output();
}

// The status above 2100 names the unit by its hundreds and the errno by the rest; the operation of
// the unit's last fault is used only when that fault's errno matches, else the message says READ
// OR WRITE; 2100, 15 and 2405 give no message.
TEST(StorageFaultMessage, NamesTheOperationThatFailed) {
  struct Case {
    Word status;
    IoOperation operation;
    Word ios;
    const char* message;
  };
  const Case cases[] = {
      {2128, IoOperation::kWrite, 28,
       " -ERROR- CANNOT WRITE DATABASE FILE SHOP1: NO SPACE LEFT ON DEVICE"},
      {2313, IoOperation::kOpen, 13, " -ERROR- CANNOT OPEN DATABASE FILE SHOP3: PERMISSION DENIED"},
      {2290, IoOperation::kRead, 90,
       " -ERROR- CANNOT READ DATABASE FILE SHOP2: RECORD BEYOND THE END OF THE FILE"},
      // The unit's last fault is another one: the operation is not known.
      {2205, IoOperation::kRead, 13,
       " -ERROR- CANNOT READ OR WRITE DATABASE FILE SHOP2: INPUT/OUTPUT ERROR"},
      {2100, IoOperation::kNone, 0, ""},
      {15, IoOperation::kNone, 0, ""},
      {2400 + 5, IoOperation::kNone, 0, ""},
  };
  for (const Case& c : cases) {
    Context ctx(std::make_unique<StringConsole>(""));
    // The three file names are filled so the message can name SHOP1 to SHOP3.
    for (int k = 1; k <= 3; ++k)
      ctx.storage.file_set.names[static_cast<std::size_t>(k - 1)] =
          database_file_name(make_name8("SHOP"), k);
    // For 2313: (2313 - 2100) / 100 = 2, the third unit from kCatalogUnit, whose file is SHOP3;
    // 2128 gives 0 and SHOP1.
    const int unit = kCatalogUnit + static_cast<int>((c.status - 2100) / 100);
    // Only a unit that exists gets a last fault; for 2405 the offset is 3 and no fault is set if
    // find returns null.
    if (DirectUnit* direct = ctx.storage.direct_units.find(unit))
      direct->last_fault = IoFault{c.operation, c.ios};
    EXPECT_EQ(storage_fault_message(ctx, c.status), c.message) << c.status;
  }
}

}  // namespace
}  // namespace zel
