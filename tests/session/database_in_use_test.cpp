// A database another session holds: OPEN and DEFINE are refused with the
// message of code 14 and open nothing; once it is closed they go ahead.
#include <gtest/gtest.h>

#include <string>

#include "context.h"
#include "session/main_routine.h"
#include "storage/database_files.h"
#include "support/scratch_folder.h"
#include "support/session_fixture.h"

namespace zel {
namespace {

using testing_support::kSessionTime;
using testing_support::make_context;
using testing_support::ScratchFolder;

// The message carries its own leading space and line end, so the OPEN test can find it between the
// "R> \n" prompt and the blank " \n" that follows, which shows it is the answer to the OPEN line
// itself.
const std::string kBeingUpdated = " THE SHOP    DATABASE IS BEING UPDATED - PLEASE TRY LATER\n";

class DatabaseInUse : public ::testing::Test {
 protected:
  // The database is built by a full session ending in EXIT, so its files are closed. Then holder
  // opens it with ZLOPEN and keeps it open until the fixture is destroyed or a test calls ZLCLOS.
  // A status of 0 means holder really has it.
  void SetUp() override {
    const std::string built = run_session_from_string(
        "DEFINE SHOP\nOWNER BOSS\nATTRIBUTES\nID INTEGER\nRELATIONS\nR WITH ID\nEND\n"
        "LOAD R\n1\n2\nEND\nEXIT\n",
        folder.path(), kSessionTime);
    ASSERT_EQ(built.find("-ERROR-"), std::string::npos) << built;
    holder = make_context(folder);
    ZLOPEN(holder->storage, holder->platform, make_name8("SHOP"));
    ASSERT_EQ(holder->storage.status, 0);
  }

  ScratchFolder folder;
  std::unique_ptr<Context> holder;
};

TEST_F(DatabaseInUse, OpenIsRefusedWithTheMessageAndOpensNothing) {
  const std::string output =
      run_session_from_string("OPEN SHOP\nSELECT ALL FROM R\nEXIT\n", folder.path(), kSessionTime);
  EXPECT_NE(output.find("R> \n" + kBeingUpdated + " \n"), std::string::npos) << output;
  // Values are printed right-aligned, so the absence of this padded 1 shows the SELECT printed no
  // rows.
  EXPECT_EQ(output.find("         1"), std::string::npos) << output;
}

TEST_F(DatabaseInUse, DefineIsRefusedWithTheMessageAndChangesNothing) {
  const auto before = folder.bytes_of("SHOP1");
  const std::string output = run_session_from_string(
      "DEFINE SHOP\nOWNER BOSS\nATTRIBUTES\nNAME TEXT\nRELATIONS\nS WITH NAME\nEND\nEXIT\n",
      folder.path(), kSessionTime);
  EXPECT_NE(output.find(kBeingUpdated), std::string::npos) << output;
  // The refused DEFINE must leave SHOP1 byte for byte as it was and create no SHOP4 file.
  EXPECT_EQ(folder.bytes_of("SHOP1"), before);
  EXPECT_FALSE(folder.exists("SHOP4"));
}

TEST_F(DatabaseInUse, OpenGoesAheadOnceTheOtherSessionHasClosed) {
  // Only after holder's close may a fresh session open SHOP and see both loaded rows.
  ZLCLOS(holder->storage, holder->platform);
  const std::string output =
      run_session_from_string("OPEN SHOP\nSELECT ALL FROM R\nEXIT\n", folder.path(), kSessionTime);
  EXPECT_EQ(output.find("BEING UPDATED"), std::string::npos) << output;
  EXPECT_NE(output.find("         2"), std::string::npos) << output;
}

}  // namespace
}  // namespace zel
