// The fixture that builds a database from a script: what the script loaded is
// in the files, open() hands over a session with the database open and only
// the test's own commands after it, and changes of one session are written
// back before the next one opens the database.
#include "support/database_from_script.h"

#include <gtest/gtest.h>

#include <string>

#include "schema/load.h"
#include "services/record_reader.h"

namespace zel {
namespace {

constexpr const char* kShop =
    "DEFINE SHOP\nOWNER BOSS\nATTRIBUTES\nA INTEGER\nRELATIONS\nR WITH A\nS WITH A\nEND\n"
    "LOAD R\n1\n2\nEND\n";

using ScriptDatabase = DatabaseFromScript;

TEST_F(ScriptDatabase, TheScriptsRowsAreInTheFilesAndInTheOpenDatabase) {
  build(kShop);
  // The catalogue header names the database and its owner; R, the first
  // relation, counts the two rows.
  EXPECT_EQ(word_of("SHOP1", 1, 1), make_word("SHOP"));
  EXPECT_EQ(word_of("SHOP1", 1, 5), make_word("BOSS"));
  EXPECT_EQ(word_of("SHOP1", 2, 9), 2);

  struct Case {
    const char* relation;
    Word rows;
  };
  const Case cases[] = {{"R", 2}, {"S", 0}};
  Context& session = open("SHOP");
  EXPECT_EQ(session.storage.db.user_password, make_name8("NONE"));
  for (const Case& c : cases) {
    ASSERT_TRUE(fetch_relation(c.relation)) << c.relation;
    EXPECT_EQ(session.storage.current_relation.row_count, c.rows) << c.relation;
  }
}

TEST_F(ScriptDatabase, OpenTypesTheUserAndLeavesOnlyTheTestsCommands) {
  build(kShop);
  Context& session = open("SHOP", "SELECT ALL FROM R\nEXIT\n", "BOSS");
  EXPECT_EQ(session.storage.db.user_password, make_name8("BOSS"));
  EXPECT_EQ(output_since_open(), "");
  run_command_mode();
  EXPECT_EQ(output_since_open(), "R> \n A  \n --------   \n        1   \n        2   \nR>");
  EXPECT_EQ(session.storage.db.activity, kActivityExit);
}

TEST_F(ScriptDatabase, ASecondOpenSeesWhatTheFirstSessionChanged) {
  build(kShop);
  open("SHOP", "LOAD S\n7\n8\n9\nEND\n");
  run([&] {
    LODREC(*ctx);  // LOAD S
    DBLOAD(*ctx);
  });
  ASSERT_FALSE(ended) << output();

  open("SHOP");
  ASSERT_TRUE(fetch_relation("S"));
  EXPECT_EQ(ctx->storage.current_relation.row_count, 3);
}

}  // namespace
}  // namespace zel
