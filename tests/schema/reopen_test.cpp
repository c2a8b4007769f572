// HELP asked for inside a DEFINE or LOAD block shows its text from the help
// database and reopens the user's database before the block reads on: the
// relation cursor is reset and the BlockBuffer emptied. These tests reopen
// the database between two records, as HELP does, and check that the block
// goes on as if nothing had happened.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "schema/define.h"
#include "schema/load.h"
#include "services/record_reader.h"
#include "storage/block_buffer.h"
#include "storage/database_files.h"
#include "storage/row_storage.h"
#include "support/database_from_script.h"

namespace zel {
namespace {

class ReopenInsideABlock : public DatabaseFromScript {
 protected:
  // Database SHOP with relation R of one integer A, open for its owner, who
  // types REST_OF_INPUT.
  void define_shop(const std::string& rest_of_input) {
    build("DEFINE SHOP\nOWNER BOSS\nATTRIBUTES\nA INTEGER\nRELATIONS\nR WITH A\nEND\n");
    open("SHOP", rest_of_input, "BOSS");
  }
  // What HELP does to the user's database: closed (written back) and opened
  // again from its files.
  void reopen() { ZLOPEN(ctx->storage, ctx->platform, make_name8("SHOP")); }

  // The A values of R's rows, walking the chain from the first row.
  std::vector<Word> stored_values() {
    std::vector<Word> values;
    if (!fetch_relation("R")) return values;
    Word id = ctx->storage.current_relation.first_row;
    while (id > 0 && id % kPackedPairRadix != 0 && values.size() < 10) {
      Word kq = 0, length = 0;
      GETDAT(ctx->storage, 1, id, kq, length);
      if (id < 0) break;
      values.push_back(ctx->storage.block_buffer.words[kq - 1]);
    }
    return values;
  }
};

TEST_F(ReopenInsideABlock, LoadCountsAndChainsTheRowsAfterIt) {
  define_shop("LOAD R\n1\nEND\n2\n3\nEND\n");
  run([&] {
    LODREC(*ctx);  // LOAD R
    ASSERT_TRUE(fetch_relation("R"));
    BLKDEF(ctx->storage, 10, 1, 1021);
    LOADIT(*ctx);  // row 1, up to END
    reopen();
    LOADIT(*ctx);  // rows 2 and 3 after the reopen
  });
  EXPECT_EQ(output().find("-ERROR-"), std::string::npos) << output();
  reopen();
  ASSERT_TRUE(fetch_relation("R"));
  EXPECT_EQ(ctx->storage.current_relation.row_count, 3);
  EXPECT_EQ(stored_values(), (std::vector<Word>{1, 2, 3}));
}

TEST_F(ReopenInsideABlock, DefineKeepsTheAttributesOfTheBlock) {
  define_shop(
      "DEFINE SHOP\nATTRIBUTES\nB INTEGER\nC TEXT 4\nRELATIONS\nS WITH A B C\n"
      "ATTRIBUTES\nD REAL\nEND\n");
  ElementList elements;
  Word errors = 0;
  run([&] {
    LODREC(*ctx);                    // DEFINE SHOP: the user is the owner, no OWNER record
    LODREC(*ctx);                    // ATTRIBUTES
    LODELE(*ctx, elements, errors);  // B and C, up to RELATIONS
    reopen();
    const std::array<Word, 2> today{make_word("26/1"), make_word("2/12")};
    LODREL(*ctx, elements, errors, today);  // S, up to ATTRIBUTES
    LODELE(*ctx, elements, errors);         // D, up to END
  });
  EXPECT_EQ(errors, 0) << output();
  ASSERT_TRUE(fetch_relation("S"));
  EXPECT_EQ(ctx->storage.current_relation.attribute_count, 3);
  EXPECT_EQ(ctx->storage.current_relation.row_length, 3);
  // Block 10 holds the whole list again once an entry is added after the
  // reopen.
  ASSERT_EQ(elements.count(), 3);
  const Word start = BLKLOC(ctx->storage, 10);
  ASSERT_NE(start, 0);
  EXPECT_TRUE(std::equal(elements.words().begin(), elements.words().end(),
                         ctx->storage.block_buffer.words.begin() + (start - 1)));
}

}  // namespace
}  // namespace zel
