// A LOAD whose rules cannot be read: the directory of the rules names the
// relation but the condition relation is gone. The LOAD ends before any row
// is stored.
#include <gtest/gtest.h>

#include "schema/load.h"
#include "storage/relation_table.h"
#include "support/database_from_script.h"

namespace zel {
namespace {

class LoadWithoutRuleConditions : public DatabaseFromScript {};

TEST_F(LoadWithoutRuleConditions, EndsWithTheRuleRelationMessage) {
  build(
      "DEFINE SHOP\nOWNER BOSS\nATTRIBUTES\nA INTEGER\nRELATIONS\nR WITH A\nRULES\nA GT 0\nEND\n");
  open("SHOP", "LOAD R\n5\nEND\n", "BOSS");
  ASSERT_TRUE(fetch_relation("ZLRULRDT"));
  RELDEL(ctx->storage);
  run([&] {
    ZEL(*ctx);
    DBLOAD(*ctx);
  });
  EXPECT_EQ(count(" -ERROR- UNRECOGNIZED RULE RELATION\n"), 1) << output();
  EXPECT_EQ(count(" END -ZEL- DATA LOADING"), 1);
  ASSERT_TRUE(fetch_relation("R"));
  EXPECT_EQ(ctx->storage.current_relation.row_count, 0);
}

}  // namespace
}  // namespace zel
