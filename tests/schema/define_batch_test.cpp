// DEFINE in batch mode: the faults of the DEFINE, OWNER and dispatch levels
// count towards a limit of 10 that ends the block at once, and any fault at
// END gives the warning in place of the completion message. (The transcripts
// cover the interactive mode, the only mode a terminal session runs in.)
#include <gtest/gtest.h>

#include <string>

#include "lexer/item_access.h"
#include "schema/define.h"
#include "services/record_reader.h"
#include "support/schema_session.h"

namespace zel {
namespace {

class DefineInBatch : public SchemaSession {
 protected:
  // Runs DEFINE in batch mode on the block INPUT, its first record current.
  void define(const std::string& input) {
    start(input);
    ctx->session.units.batch = 1;
    run([&] {
      LODREC(*ctx);
      CSC(*ctx);
    });
  }
  bool relation_exists(const std::string& name) { return fetch_relation(name); }
};

TEST_F(DefineInBatch, TenFaultsOnTheDefineRecordEndItWithoutADatabase) {
  std::string input;
  for (int k = 0; k < 12; ++k) input += "DEFINE\n";
  input += "DEFINE SHOP\nOWNER BOSS\nEND\n";
  define(input);
  EXPECT_FALSE(ended);
  EXPECT_EQ(count("-ERROR- MISSING DATA BASE NAME"), 10);
  EXPECT_EQ(count(" -WARNING- ERRORS IN ZEL SCHEMA COMPILATION\n"), 1);
  EXPECT_EQ(count("IS COMPLETE"), 0);
  EXPECT_EQ(ctx->storage.db.open, 0);
  EXPECT_FALSE(file_exists("SHOP1"));
  // The rest of the block was left unread.
  EXPECT_EQ(LXITEM(ctx->lexer), 1);
}

TEST_F(DefineInBatch, SectionFaultsCountAndTheDispatchLevelEndsTheBlock) {
  // Nine refused definitions and a RULES section refused before any
  // relation make ten faults; the rule record then left to the dispatch
  // level ends the block before the relation records are read.
  std::string input = "DEFINE SHOP\nOWNER BOSS\nATTRIBUTES\nA INTEGER\n";
  for (int k = 0; k < 9; ++k) input += "X BLOB\n";
  input += "RULES\nA GT 0\nRELATIONS\nR WITH A\nEND\n";
  define(input);
  EXPECT_EQ(count("-ERROR- ILLEGAL DATA TYPE SPECIFIED"), 9);
  EXPECT_EQ(count("-ERROR- RELATIONS AND ATTRIBUTES MUST BE DEFINED IN ORDER TO DEFINE RULES"), 1);
  EXPECT_EQ(count("-ERROR- SYNTAX IS INCORRECT FOR THE COMMAND"), 1);
  EXPECT_EQ(count(" -WARNING- ERRORS IN ZEL SCHEMA COMPILATION\n"), 1);
  // The database was created and stays open, without the relation.
  EXPECT_EQ(ctx->storage.db.open, 1);
  EXPECT_TRUE(file_exists("SHOP1"));
  EXPECT_FALSE(relation_exists("R"));
}

TEST_F(DefineInBatch, AnyFaultAtEndGivesTheWarningButKeepsWhatWasDefined) {
  define(
      "DEFINE SHOP\nOWNER BOSS\nATTRIBUTES\nX BLOB\nA INTEGER\nRELATIONS\nR WITH A\n"
      "Q WITH NOPE\nEND\n");
  EXPECT_EQ(count(" -WARNING- ERRORS IN ZEL SCHEMA COMPILATION\n"), 1);
  EXPECT_EQ(count("IS COMPLETE"), 0);
  EXPECT_EQ(ctx->storage.db.open, 1);
  EXPECT_TRUE(relation_exists("R"));
  EXPECT_FALSE(relation_exists("Q"));
  EXPECT_TRUE(file_exists("SHOP1"));
}

TEST_F(DefineInBatch, ACleanBlockCompletes) {
  define("DEFINE SHOP\nOWNER BOSS\nATTRIBUTES\nA INTEGER\nRELATIONS\nR WITH A\nEND\n");
  EXPECT_EQ(count(" ZEL SCHEMA COMPILATION FOR SHOP     IS COMPLETE\n"), 1);
  EXPECT_EQ(count("-WARNING-"), 0);
  EXPECT_TRUE(relation_exists("R"));
}

}  // namespace
}  // namespace zel
