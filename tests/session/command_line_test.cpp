// The zel command line: the options, and batch runs (-b) with their exit
// statuses. Batch behaviours are driven in the process through a batch
// console; the options and the statuses the shell sees, through the program.
#include "session/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context.h"
#include "io/console.h"
#include "session/main_routine.h"
#include "support/program_run.h"
#include "support/scratch_folder.h"

namespace zel {
namespace {

using testing_support::ProgramResult;
using testing_support::run_program;
using testing_support::ScratchFolder;
using Action = CommandLine::Action;

struct ParseCase {
  std::vector<std::string_view> args;
  Action action;
  std::string script;
};

TEST(CommandLine, ParsesEachForm) {
  const std::vector<ParseCase> cases = {
      {{}, Action::kSession, ""},
      {{"-b"}, Action::kBatch, ""},
      {{"-b", "-"}, Action::kBatch, ""},
      {{"-b", "load.zel"}, Action::kBatch, "load.zel"},
      {{"--help"}, Action::kHelp, ""},
      {{"-h"}, Action::kHelp, ""},
      {{"--version"}, Action::kVersion, ""},
      {{"-x"}, Action::kUsageError, ""},
      {{"--batch"}, Action::kUsageError, ""},
      {{"script.zel"}, Action::kUsageError, ""},
      {{"-b", "a.zel", "b.zel"}, Action::kUsageError, ""},
      {{"-b", "--help"}, Action::kUsageError, ""},
      {{"-b", ""}, Action::kUsageError, ""},
      {{"--help", "-b"}, Action::kUsageError, ""},
      {{"--version", "x"}, Action::kUsageError, ""},
  };
  for (const ParseCase& c : cases) {
    const CommandLine line = parse_command_line(c.args);
    std::string shown;
    for (auto arg : c.args) shown += " [" + std::string(arg) + "]";
    EXPECT_EQ(line.action, c.action) << shown;
    EXPECT_EQ(line.script, c.script) << shown;
    if (c.action == Action::kUsageError) {
      EXPECT_FALSE(line.fault.empty()) << shown;
    }
  }
}

// A batch run of SCRIPT in FOLDER, in the process.
struct BatchRun {
  std::string output;
  int status = -1;
};

BatchRun run_batch(const std::string& script, const ScratchFolder& folder) {
  auto console = std::make_unique<StringConsole>(script, true);
  StringConsole* view = console.get();
  Context ctx(std::move(console), folder.path());
  ctx.platform.fixed_now = parse_date_time(testing_support::kProgramClock);
  ctx.platform.run_shell = [](const std::string&) { return 0; };
  BatchRun run;
  run.status = ZLMAIN(ctx);
  run.output = view->output();
  return run;
}

int occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

const std::string kShop =
    "DEFINE SHOP\nOWNER BOSS\nATTRIBUTES\nID INTEGER\nNAME TEXT\nRELATIONS\n"
    "ITEMS WITH ID NAME\nEND\nLOAD ITEMS\n1 APPLE\n2 PEAR\nEND\n";

struct BatchCase {
  std::string name;
  std::string script;
  int status;
  std::vector<std::string> present;  // parts the output must hold
  std::vector<std::string> absent;   // and must not
};

TEST(BatchRun, StatusesAndBehaviours) {
  const std::vector<BatchCase> cases = {
      {"clean run",
       kShop + "SELECT ALL FROM ITEMS WHERE ID GT 1\nEXIT\n",
       0,
       {"  PEAR", " END ZEL EXECUTION", " INPUT LINE ... SELECT ALL FROM ITEMS"},
       {"R>", "D>", "L>", "ZEL COMMAND MODE", "-ERROR-"}},
      {"a fault makes it 1, and the run goes on",
       kShop + "SELEKT\nSELECT ALL FROM ITEMS WHERE ID EQ 2\nEXIT\n",
       1,
       {" -ERROR- INVALID COMMAND - RETYPE IT", "  PEAR", " END ZEL EXECUTION"},
       {}},
      {"the end of the script ends the run, without the END line",
       kShop + "SELECT ALL FROM ITEMS\n",
       0,
       {"  APPLE"},
       {"END ZEL EXECUTION", "END-OF-FILE"}},
      {"nothing after EXIT is read", "EXIT\nSELEKT\n", 0, {" END ZEL EXECUTION"}, {"-ERROR-"}},
      {"MENU is refused",
       "MENU\nEXIT\n",
       1,
       {" -ERROR- MENU MODE NOT ALLOWED IN BATCH", " END ZEL EXECUTION"},
       {"ZEL MENU MODE"}},
      {"DEFINE gives up after ten faults",
       "DEFINE\nDEFINE\nDEFINE\nDEFINE\nDEFINE\nDEFINE\nDEFINE\nDEFINE\nDEFINE\nDEFINE\n"
       "EXIT\n",
       1,
       {" -WARNING- ERRORS IN ZEL SCHEMA COMPILATION", " END ZEL EXECUTION"},
       {}},
      {"a warning alone is not a fault", "WIDTH 10\nEXIT\n", 0, {" -WARNING- WIDTH"}, {}},
  };
  for (const BatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder("batch");
    const BatchRun run = run_batch(c.script, folder);
    EXPECT_EQ(run.status, c.status) << run.output;
    for (const std::string& part : c.present)
      EXPECT_NE(run.output.find(part), std::string::npos) << part << "\n" << run.output;
    for (const std::string& part : c.absent)
      EXPECT_EQ(run.output.find(part), std::string::npos) << part << "\n" << run.output;
  }
}

TEST(BatchRun, DefineStopsAtTheTenthFault) {
  // The record after the tenth fault is read by command mode, not by DEFINE.
  ScratchFolder folder("batch");
  std::string script;
  for (int k = 0; k < 10; ++k) script += "DEFINE\n";
  const BatchRun run = run_batch(script + "WIDTH 10\nEXIT\n", folder);
  EXPECT_EQ(occurrences(run.output, "-ERROR- MISSING DATA BASE NAME"), 10);
  EXPECT_EQ(occurrences(run.output, " -WARNING- WIDTH ENTERED IS OUT OF RANGE"), 1);
  EXPECT_EQ(occurrences(run.output, " END ZEL EXECUTION"), 1);
}

// A relation whose rows lie past the first record of the data file, which
// is then cut short: OPEN finds the set damaged and refuses it, a fault
// reported like any other.
TEST(BatchRun, ADamagedFileSetIsRefusedAsAFault) {
  ScratchFolder folder("batch");
  std::string script =
      "DEFINE BIG\nOWNER BOSS\nATTRIBUTES\nID INTEGER\nRELATIONS\nNOTES WITH ID\nEND\n"
      "LOAD NOTES\n";
  // Three words a row: record 1 holds fewer than 400.
  for (int k = 1; k <= 400; ++k) script += std::to_string(k) + "\n";
  script += "END\nEXIT\n";
  ASSERT_EQ(run_batch(script, folder).status, 0);
  std::filesystem::resize_file(folder.path() / "BIG2", 4096);
  const BatchRun run = run_batch("OPEN BIG\nSELECT ALL FROM NOTES\nEXIT\n", folder);
  EXPECT_EQ(run.status, kBatchFaultsReported) << run.output;
  EXPECT_NE(run.output.find("DATABASE FILES ARE DAMAGED"), std::string::npos) << run.output;
}

// A storage fault the run could not get past, whether it stopped the run or
// is left in the status word at its end, outweighs the faults reported.
TEST(BatchRun, AStorageFailureGivesStatus2) {
  struct Case {
    int ended_with;
    Word storage_status;
    int error_lines;
    int expected;
  };
  const Case cases[] = {
      {0, 0, 0, kBatchClean},
      {0, 0, 3, kBatchFaultsReported},
      {0, 1000, 1, kBatchFaultsReported},
      {0, 2100, 0, kBatchStorageFailure},
      {1, 0, 0, kBatchStorageFailure},
      {1, 0, 2, kBatchStorageFailure},
  };
  for (const Case& c : cases) {
    Context ctx(std::make_unique<StringConsole>("", true));
    ctx.storage.status = c.storage_status;
    ctx.session.error_lines = c.error_lines;
    EXPECT_EQ(batch_exit_status(ctx, c.ended_with), c.expected)
        << c.ended_with << " " << c.storage_status << " " << c.error_lines;
  }
}

TEST(BatchRun, InteractiveSessionsKeepTheirStatus) {
  // Without -b a fault does not change the status: the session is at a terminal.
  ScratchFolder folder("batch");
  auto console = std::make_unique<StringConsole>("SELEKT\nEXIT\n");
  Context ctx(std::move(console), folder.path());
  EXPECT_EQ(ZLMAIN(ctx), 0);
  EXPECT_EQ(ctx.session.units.batch, 0);
}

// The program itself.
class Program : public ::testing::Test {
 protected:
  ProgramResult zel(const std::vector<std::string>& args, const std::string& input = "") {
    return run_program(ZEL_BINARY, args, folder.path(), input);
  }
  ScratchFolder folder{"program"};
};

TEST_F(Program, HelpAndVersion) {
  const ProgramResult help = zel({"--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_EQ(help.out, help_text());
  EXPECT_TRUE(help.err.empty());
  const ProgramResult version = zel({"--version"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.out, "zel 5.1\n");
}

TEST_F(Program, RefusesAnUnknownOptionWithoutStartingASession) {
  const ProgramResult run = zel({"--frobnicate"}, "DEFINE SHOP\nOWNER BOSS\nEND\nEXIT\n");
  EXPECT_EQ(run.exit_status, kUsageExitStatus);
  EXPECT_EQ(run.err, "zel: unknown option --frobnicate\n" + usage_text());
  EXPECT_TRUE(run.out.empty());
  EXPECT_FALSE(folder.exists("SHOP1"));
}

TEST_F(Program, RefusesAScriptItCannotRead) {
  const ProgramResult missing = zel({"-b", "nothere.zel"});
  EXPECT_EQ(missing.exit_status, kUsageExitStatus);
  EXPECT_EQ(missing.err.rfind("zel: cannot read nothere.zel: ", 0), 0u) << missing.err;
  std::filesystem::create_directory(folder.path() / "adir");
  EXPECT_EQ(zel({"-b", "adir"}).exit_status, kUsageExitStatus);
}

TEST_F(Program, BatchFromAFileAndFromStandardInput) {
  std::ofstream(folder.path() / "bad.zel") << "SELEKT\nEXIT\n";
  const ProgramResult from_file = zel({"-b", "bad.zel"});
  EXPECT_EQ(from_file.exit_status, 1);
  EXPECT_NE(from_file.out.find(" -ERROR- INVALID COMMAND"), std::string::npos);
  EXPECT_EQ(from_file.out.find("R>"), std::string::npos);
  const ProgramResult from_stdin = zel({"-b"}, "WIDTH 80\nEXIT\n");
  EXPECT_EQ(from_stdin.exit_status, 0);
  EXPECT_EQ(from_stdin.out.find("R>"), std::string::npos);
  EXPECT_NE(from_stdin.out.find(" END ZEL EXECUTION"), std::string::npos);
}

TEST_F(Program, WithoutOptionsNothingChanges) {
  // Prompts are shown, the end of the input is read eleven times, status 0
  // even after a fault.
  const ProgramResult run = zel({}, "SELEKT\n");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_NE(run.out.find("R> -ERROR- INVALID COMMAND"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("END-OF-FILE ENCOUNTERED"), std::string::npos);
}

}  // namespace
}  // namespace zel
