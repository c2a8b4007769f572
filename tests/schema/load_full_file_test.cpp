// A row that the data file cannot take (the last record a RowId can name is
// full) is not stored, and the relation entry must not count or chain it.
#include <gtest/gtest.h>

#include "schema/load.h"
#include "services/record_reader.h"
#include "storage/database_files.h"
#include "support/database_from_script.h"

namespace zel {
namespace {

class LoadIntoAFullFile : public DatabaseFromScript {};

TEST_F(LoadIntoAFullFile, TheRefusedRowLeavesTheRelationEntryAsItWas) {
  build("DEFINE SHOP\nOWNER BOSS\nATTRIBUTES\nA INTEGER\nRELATIONS\nR WITH A\nEND\n");
  open("SHOP", "LOAD R\n1\n2\nEND\n");
  run([&] {
    LODREC(*ctx);  // LOAD R
    // The fill record is the last one a RowId can name, and it is full.
    ctx->storage.data_file.fill_record = 99999;
    ctx->storage.data_file.next_free_word = 1023;
    DBLOAD(*ctx);
  });
  EXPECT_TRUE(ended);
  EXPECT_EQ(count(" SYSTEM ERROR 1005"), 1) << output();

  ZLOPEN(ctx->storage, ctx->platform, make_name8("SHOP"));
  ASSERT_EQ(ctx->storage.status, 0);
  ASSERT_TRUE(fetch_relation("R"));
  EXPECT_EQ(ctx->storage.current_relation.row_count, 0);
  EXPECT_EQ(ctx->storage.current_relation.first_row, 0);
  EXPECT_EQ(ctx->storage.current_relation.last_row, 0);
}

}  // namespace
}  // namespace zel
