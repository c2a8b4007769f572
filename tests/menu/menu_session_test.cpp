// Whole menu dialogues whose answers include ends of file (Ctrl-D at the
// terminal), which the transcripts cannot type: each question gives an end
// of file the meaning it has there. Also the refusals that need a second
// session or a file in the way.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "context.h"
#include "io/console.h"
#include "io/interrupts.h"
#include "session/main_routine.h"
#include "storage/database_files.h"
#include "support/scratch_folder.h"
#include "support/session_fixture.h"

namespace zel {
namespace {

using testing_support::kSessionTime;
using testing_support::make_context;
using testing_support::ScratchFolder;

// An end of file in the middle of the answers; kEndRequest also asks the
// program to end, as SIGTERM does while the console waits.
const std::string kEndOfFile = "<EOF>";
const std::string kEndRequest = "<TERM>";

// A Console that replays a fixed list of answers and keeps everything written to it, prompts
// included, so a test can check the whole dialogue as one string.
class ScriptedConsole : public Console {
 public:
  explicit ScriptedConsole(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  // Each prompt is appended before the answer is looked at, so the transcript shows every
  // question, including those answered by an end of file. Once the list is used up, every further
  // read also returns false, as an end of file would.
  bool read_line(std::string_view prompt, std::string& line) override {
    output_.append(prompt);
    if (next_ >= lines_.size()) return false;
    const std::string& entry = lines_[next_++];
    // The end request is raised before returning false, so the caller sees an end of file and
    // finds an end request pending with it.
    if (entry == kEndRequest) request_interrupt(InterruptRequest::kEnd);
    if (entry == kEndOfFile || entry == kEndRequest) return false;
    line = entry;
    return true;
  }
  void write(std::string_view text) override { output_.append(text); }
  const std::string& output() const { return output_; }

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
  std::string output_;
};

class MenuSession : public ::testing::Test {
 protected:
  // The interrupt request is set without any Context, so it outlives the run; without this reset,
  // a kEndRequest raised in one test would still be pending when the next test starts.
  void TearDown() override { request_interrupt(InterruptRequest::kNone); }

  // The raw pointer is taken before ownership of the console moves into the Context. The output is
  // copied on return, before ctx, which owns the console, is destroyed at the end of the function.
  std::string run(std::vector<std::string> lines) {
    auto console = std::make_unique<ScriptedConsole>(std::move(lines));
    const ScriptedConsole* view = console.get();
    Context ctx(std::move(console), folder.path());
    // Pins the session clock to kSessionTime, so any dated output is the same on every run.
    ctx.platform.fixed_now = kSessionTime;
    ZLMAIN(ctx);
    return view->output();
  }

  // Builds SHOP in the same folder through a command-mode session: one INTEGER attribute ID,
  // relation R, and the password SECRET given to R through MPW. Failing here stops the test before
  // its menu dialogue runs on a database that was never built.
  void define_shop() {
    const std::string built = run_session_from_string(
        "DEFINE SHOP\nOWNER BOSS\nATTRIBUTES\nID INTEGER\nRELATIONS\nR WITH ID\n"
        "PASSWORDS\nMPW FOR R IS SECRET\nEND\nEXIT\n",
        folder.path(), kSessionTime);
    ASSERT_EQ(built.find("-ERROR-"), std::string::npos) << built;
  }

  static bool has(const std::string& output, const std::string& text) {
    return output.find(text) != std::string::npos;
  }
  // The next search starts one character past the last hit, so overlapping occurrences each count:
  // "AA" in "AAA" gives 2.
  static int count(const std::string& output, const std::string& text) {
    int found = 0;
    for (auto at = output.find(text); at != std::string::npos; at = output.find(text, at + 1))
      ++found;
    return found;
  }

  // Each test gets its own scratch folder, so databases and SCHEMA files from one test never meet
  // another.
  ScratchFolder folder{"menu"};
};

const std::string kEndLine = " END ZEL EXECUTION";
const std::string kMainMenu = " SELECT THE EXECUTION OPTION DESIRED\n";

// Option 1 is the schema dialogue. The two ends of file after ITEMS leave the expected SCHEMA with
// a PASSWORDS heading and nothing under it.
TEST_F(MenuSession, EndsOfFileMeanNoPasswordEndOfAttributesAndNoToEveryQuestion) {
  const std::string output = run({"MENU", "1", "SHOP", "BOSS", "ITEMS", kEndOfFile, kEndOfFile,
                                  "ID INTEGER", kEndOfFile,  // the attributes end
                                  kEndOfFile,                // no more relations
                                  kEndOfFile,                // no load
                                  kEndOfFile,                // no query: the menu
                                  kEndOfFile});              // the menu: EXIT
  EXPECT_EQ(folder.text_of("SCHEMA"),
            "  DEFINE SHOP    \n  OWNER BOSS    \n  ATTRIBUTES\n"
            "  ID        INT      1         \n  RELATIONS\n  ITEMS    WITH  ID       \n"
            "  PASSWORDS\n  END\n");
  EXPECT_TRUE(has(output, " ZEL SCHEMA COMPILATION FOR SHOP     IS COMPLETE")) << output;
  EXPECT_TRUE(has(output, " DATABASE HAS BEEN CREATED/UPDATED\n \n DO YOU WANT TO QUERY"))
      << output;
  // The end of file at the query question shows the R> prompt and then the main menu, so it counts
  // as no. The final end of file at the menu ends the run with the end line.
  EXPECT_TRUE(has(output, "Y OR N\n \nR> \n" + kMainMenu)) << output;
  EXPECT_TRUE(has(output, kEndLine)) << output;
  // SHOP1 is the database file the compilation creates after SCHEMA is written.
  EXPECT_TRUE(folder.exists("SHOP1"));
}

TEST_F(MenuSession, EndOfFileAtTheLoadDialogueAsksForMoreAndABlankPasswordIsRefused) {
  define_shop();
  // Option 2 loads SHOP. R has a password from define_shop, so a user who is not the owner is
  // asked for it, and an end of file there is a blank password.
  const std::string output = run({"MENU", "2", "SHOP", "2",
                                  kEndOfFile,  // no relation chosen: more?
                                  "Y", "1",    // R, which needs its password
                                  kEndOfFile,  // a blank password
                                  kEndOfFile,  // no more relations: the query question
                                  "N", "QUIT"});
  EXPECT_TRUE(has(output,
                  "     1) R       \n \nR> \n"
                  " DO YOU HAVE ADDITIONAL RELATIONS TO LOAD - Y OR N\n"))
      << output;
  EXPECT_TRUE(has(output, " -ERROR- UNAUTHORIZED ACCESS TO RELATION R       \n")) << output;
  EXPECT_TRUE(has(output, " THE \"SHOP   \" DATABASE HAS BEEN CREATED/UPDATED")) << output;
  // This run ends with QUIT, and no end line is expected from it.
  EXPECT_FALSE(has(output, kEndLine)) << output;
}

TEST_F(MenuSession, TheOwnerLoadsWithoutBeingAskedAndTheLoadReturnsToTheMenu) {
  define_shop();
  // USER BOSS comes before MENU, so the session runs as SHOP's owner. Rows 7 and 8 are loaded into
  // R, then N ends the loading and Y asks for a query.
  const std::string output = run({"USER BOSS", "MENU", "2", "SHOP", "2", "1", "7", "8", "END", "N",
                                  "Y", "SELECT ALL FROM R", "EXIT"});
  EXPECT_FALSE(has(output, "ENTER THE MODIFY PASSWORD")) << output;
  EXPECT_TRUE(has(output,
                  " END -ZEL- DATA LOADING\n ZEL MENU MODE\n \n"
                  " DO YOU HAVE ADDITIONAL RELATIONS TO LOAD - Y OR N\n"))
      << output;
  // Each loaded value must show up at the start of a line of the SELECT output, right-aligned.
  EXPECT_TRUE(has(output, "\n        7") && has(output, "\n        8")) << output;
}

TEST_F(MenuSession, AnEndRequestAtAQuestionEndsTheRunWithTheEndLine) {
  const std::string output = run({"MENU", "1", kEndRequest});
  EXPECT_TRUE(has(output, kEndLine)) << output;
  // The end request must end the run as a request to end, with no END-OF-FILE message, even though
  // the console also reports an end of file.
  EXPECT_EQ(output.find("END-OF-FILE"), std::string::npos) << output;
}

TEST_F(MenuSession, ADatabaseHeldByAnotherSessionIsToldAndTheMenuFollows) {
  define_shop();
  // A second Context keeps SHOP open through ZLOPEN for the whole test, standing for another
  // session that is updating it.
  std::unique_ptr<Context> holder = make_context(folder);
  ZLOPEN(holder->storage, holder->platform, make_name8("SHOP"));
  ASSERT_EQ(holder->storage.status, 0);
  const std::string being_updated =
      " THE SHOP    DATABASE IS BEING UPDATED - PLEASE TRY LATER\n \n \n" + kMainMenu;
  // Options 3 and 1 are each tried on the held SHOP, and each must give the message followed by
  // the main menu, hence the count of 2.
  const std::string output = run({"MENU", "3", "SHOP", "1", "SHOP", "5"});
  EXPECT_EQ(count(output, being_updated), 2) << output;
  EXPECT_FALSE(has(output, " ZEL COMMAND MODE\nR>")) << output;
  // The refusal of option 1 comes before anything is written, so no SCHEMA file appears.
  EXPECT_FALSE(folder.exists("SCHEMA"));
}

TEST_F(MenuSession, SchemaIsNeverWrittenOverADatabaseFile) {
  define_shop();
  const auto catalogue = folder.bytes_of("SHOP1");
  // Puts the SHOP1 catalogue's bytes in SCHEMA's place, so the dialogue finds a database file
  // where it would write.
  folder.write_bytes("SCHEMA", catalogue);
  const std::string output = run({"MENU", "1", "NEW", "BOSS", "5"});
  EXPECT_TRUE(has(output, " -ERROR- CANNOT WRITE SCHEMA: IT IS A DATABASE FILE\n \n" + kMainMenu))
      << output;
  // The file must be left byte for byte as it was, and no NEW database is created from it.
  EXPECT_EQ(folder.bytes_of("SCHEMA"), catalogue);
  EXPECT_FALSE(folder.exists("NEW1"));
}

TEST_F(MenuSession, ARelationWhoseNameHoldsABlankIsLoadedAsOneName) {
  // The relation name is quoted, so "A B" is defined as one name holding a blank.
  const std::string built = run_session_from_string(
      "DEFINE SHOP\nOWNER BOSS\nATTRIBUTES\nID INTEGER\nRELATIONS\n\"A B\" WITH ID\nEND\nEXIT\n",
      folder.path(), kSessionTime);
  ASSERT_EQ(built.find("-ERROR-"), std::string::npos) << built;
  // The menu must write the name back so that the LOAD record reads it as one item. Otherwise an
  // error would appear, or 41 would not be found by the SELECT.
  const std::string output = run(
      {"MENU", "2", "SHOP", "2", "1", "41", "END", "N", "Y", "SELECT ALL FROM \"A B\"", "EXIT"});
  EXPECT_EQ(output.find("-ERROR-"), std::string::npos) << output;
  EXPECT_TRUE(has(output, "\n       41")) << output;
}

}  // namespace
}  // namespace zel
