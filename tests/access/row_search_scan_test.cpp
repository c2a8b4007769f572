// ZLLOOK over rows stored in a real DataFile: the walk of the chain, deleted
// rows, ROWS bounds, LIMIT, the two delivery forms and the end of a search.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "access/condition_table.h"
#include "access/row_search.h"
#include "context.h"
#include "io/console.h"
#include "storage/block_buffer.h"
#include "storage/key_index.h"
#include "storage/record_io.h"
#include "storage/row_storage.h"
#include "support/scratch_folder.h"

namespace zel {
namespace {

class ScanTest : public ::testing::Test {
 protected:
  ScanTest() {
    ctx_ = std::make_unique<Context>(std::make_unique<StringConsole>(""), scratch_.path());
    // A DataFile as a freshly opened database leaves it.
    Word ios = 0;
    RIOOPN(ctx_->storage, ctx_->platform, make_name8("SCAN2"), kDataUnit, kWordsPerRecord, ios);
    BLKDEF(ctx_->storage, 1, kWordsPerRecord, 1);
    RIOOUT(ctx_->storage, kDataUnit, 1, block_words(ctx_->storage, 1), kWordsPerRecord, ios);
    ctx_->storage.data_file.fill_record = 1;
    ctx_->storage.data_file.next_free_word = 20;
    ctx_->storage.data_file.slot_record = {1, 0, 0};
    ctx_->access.conditions.row_limit = kNoRowLimit;
  }
  ~ScanTest() override {
    RIOCLS(ctx_->storage, kDataUnit);
    ctx_.reset();
  }

  // Stores rows of one word each (their values) as one relation.
  void store(std::vector<Word> values) {
    for (Word v : values) {
      const std::vector<Word> row = {
          v, static_cast<Word>(static_cast<std::int64_t>(v) * 10 % 1000000007)};
      ADDDAT(ctx_->storage, 1, last_, row, 2);
      ASSERT_EQ(ctx_->storage.status, 0);
      ids_.push_back(last_);
    }
  }
  // What LOCREL does for the relation: a scan from its first row.
  void start_scan() {
    ctx_->storage.scan = ScanState{};
    ctx_->storage.scan.current_row_id = ctx_->storage.scan.next_row_id =
        ids_.empty() ? 0 : ids_.front();
  }
  // The first words of the rows a whole search delivers.
  std::vector<Word> search() {
    std::vector<Word> found;
    for (int guard = 0; guard < 1000; ++guard) {
      Word index = 0, length = 0;
      ZLLOOK(*ctx_, index, 1, length);
      if (ctx_->storage.status != 0) break;
      EXPECT_EQ(length, 2);
      found.push_back(ctx_->storage.block_buffer.words[index - 1]);
    }
    EXPECT_EQ(ctx_->storage.status, kNoMoreRows);
    return found;
  }
  void add_int_condition(Word column, Word op, Word value) {
    ConditionTable& t = ctx_->access.conditions;
    const int n = ++t.condition_count;
    t.connector[n - 1] = kConnectorAnd;
    t.column[n - 1] = column;
    t.length_word[n - 1] = 1;
    t.base_type[n - 1] = column == 0 ? 0 : make_word("INT ");
    t.op[n - 1] = op;
    t.value_start[n - 1] = n;
    t.shape_start[n - 1] = n;
    t.value_count[n - 1] = 1;
    t.value_pool[n - 1] = value;
    t.value_shapes[n - 1] = 1;
  }

  testing_support::ScratchFolder scratch_{"scan"};
  std::unique_ptr<Context> ctx_;
  Word last_ = 0;
  std::vector<Word> ids_;
};

using Rows = std::vector<Word>;

TEST_F(ScanTest, WithoutConditionsEveryRowComesInStoredOrder) {
  store({5, 6, 7});
  start_scan();
  EXPECT_EQ(search(), (Rows{5, 6, 7}));
  EXPECT_EQ(ctx_->storage.scan.rows_examined, 3);
  EXPECT_EQ(ctx_->storage.scan.rows_returned, 3);
  // The search stays ended until the relation is opened again.
  Word index = 0, length = 0;
  ZLLOOK(*ctx_, index, 1, length);
  EXPECT_EQ(ctx_->storage.status, kNoMoreRows);
  start_scan();
  EXPECT_EQ(search(), (Rows{5, 6, 7}));
}

TEST_F(ScanTest, AnEmptyRelationHasNoRows) {
  start_scan();
  EXPECT_EQ(search(), Rows{});
}

TEST_F(ScanTest, ConditionsFilterRows) {
  store({5, 6, 7, 8});
  add_int_condition(1, kOpGt, 6);
  start_scan();
  EXPECT_EQ(search(), (Rows{7, 8}));
  EXPECT_EQ(ctx_->storage.scan.rows_examined, 4);
  EXPECT_EQ(ctx_->storage.scan.rows_returned, 2);
}

TEST_F(ScanTest, DeletedRowsArePassedOverAndNotCounted) {
  store({1, 2, 3, 4, 5});
  DELDAT(ctx_->storage, 1, ids_[1]);  // a middle row
  DELDAT(ctx_->storage, 1, ids_[4]);  // the last row
  start_scan();
  EXPECT_EQ(search(), (Rows{1, 3, 4}));
  EXPECT_EQ(ctx_->storage.scan.rows_examined, 3);
  // ROWS EQ 3 delivers the third live row only, and stops after it.
  add_int_condition(0, kOpEq, 3);
  ctx_->access.conditions.row_bound = 3;
  start_scan();
  EXPECT_EQ(search(), (Rows{4}));
  EXPECT_EQ(ctx_->storage.scan.rows_examined, 3);
}

TEST_F(ScanTest, CurrentRowIdNamesTheRowDelivered) {
  store({1, 2, 3});
  DELDAT(ctx_->storage, 1, ids_[1]);
  start_scan();
  Word index = 0, length = 0;
  ZLLOOK(*ctx_, index, 1, length);
  EXPECT_EQ(ctx_->storage.scan.current_row_id, ids_[0]);
  ZLLOOK(*ctx_, index, 1, length);
  EXPECT_EQ(ctx_->storage.block_buffer.words[index - 1], 3);
  EXPECT_EQ(ctx_->storage.scan.current_row_id, ids_[2]);
}

TEST_F(ScanTest, TheRowBoundEndsTheSearchEarly) {
  store({1, 2, 3, 4, 5, 6});
  add_int_condition(0, kOpLt, 3);
  ctx_->access.conditions.row_bound = 3;
  start_scan();
  EXPECT_EQ(search(), (Rows{1, 2}));
  // Row 4 is fetched and found beyond the bound; rows 5 and 6 never are.
  EXPECT_EQ(ctx_->storage.scan.rows_examined, 4);
}

TEST_F(ScanTest, TheRowLimitDeliversExactlyThatManyRows) {
  store({1, 2, 3, 4});
  ctx_->access.conditions.row_limit = 2;
  start_scan();
  EXPECT_EQ(search(), (Rows{1, 2}));
  // The limit applies to delivered rows, after the conditions.
  add_int_condition(1, kOpGe, 2);
  start_scan();
  EXPECT_EQ(search(), (Rows{2, 3}));
}

TEST_F(ScanTest, CopyFormCopiesTheRowAndNoMore) {
  store({7});
  start_scan();
  std::vector<Word> row = {-1, -1, -1};
  Word length = 0;
  ZLLOOK(*ctx_, row, 1, 0, length);
  ASSERT_EQ(ctx_->storage.status, 0);
  EXPECT_EQ(length, 2);
  EXPECT_EQ(row, (Rows{7, 70, -1}));
  // A smaller buffer receives what fits.
  start_scan();
  std::vector<Word> one = {-1};
  ZLLOOK(*ctx_, one, 1, 0, length);
  EXPECT_EQ(one, (Rows{7}));
  // WANTINDEX != 0 puts the index in the first word instead.
  start_scan();
  ZLLOOK(*ctx_, row, 1, 1, length);
  EXPECT_EQ(ctx_->storage.block_buffer.words[row[0] - 1], 7);
}

// A KeyFile with one INT tree holding the stored rows under their first
// word, as LOAD enters them; its root is the search key.
Word key_every_row(Context& ctx, const std::vector<Word>& ids, const std::vector<Word>& values) {
  Word ios = 0;
  RIOOPN(ctx.storage, ctx.platform, make_name8("SCAN3"), kKeyUnit, kWordsPerKeyNode, ios);
  Word root = 0;
  BTINIT(ctx.storage, root);
  ctx.storage.key_cursor = root;
  for (std::size_t k = 0; k < ids.size(); ++k) {
    BTADD(ctx.storage, values[k], ids[k], make_word("INT "));
  }
  return ctx.storage.key_cursor;
}

TEST_F(ScanTest, AKeySearchDeliversTheRowsUnderTheKeyValueThatPassTheConditions) {
  const std::vector<Word> values = {4, 5, 4, 6, 4};
  store(values);
  const Word root = key_every_row(*ctx_, ids_, values);
  add_int_condition(1, kOpEq, 4);
  ctx_->access.conditions.search_key = root;
  start_scan();
  ctx_->storage.scan.search_mode = kSearchKeyRequested;
  EXPECT_EQ(search(), (Rows{4, 4, 4}));
  EXPECT_EQ(ctx_->storage.scan.rows_examined, 3);  // only the rows under the key were read
  EXPECT_EQ(ctx_->storage.scan.search_mode, kSearchSequential);

  // A value no row holds finds nothing at once; LIMIT still counts.
  ctx_->access.conditions.value_pool[0] = 7;
  start_scan();
  ctx_->storage.scan.search_mode = kSearchKeyRequested;
  EXPECT_EQ(search(), (Rows{}));
  EXPECT_EQ(ctx_->storage.scan.rows_examined, 0);
  ctx_->access.conditions.value_pool[0] = 4;
  ctx_->access.conditions.row_limit = 2;
  start_scan();
  ctx_->storage.scan.search_mode = kSearchKeyRequested;
  EXPECT_EQ(search(), (Rows{4, 4}));

  // A deleted row under the key is passed over, not stood in for by the
  // live row after it in the chain.
  ctx_->access.conditions.row_limit = kNoRowLimit;
  DELDAT(ctx_->storage, 1, ids_[2]);
  ctx_->access.conditions.condition_count = -1;  // the key lookup alone decides
  start_scan();
  ctx_->storage.scan.search_mode = kSearchKeyRequested;
  EXPECT_EQ(search(), (Rows{4, 4}));
  EXPECT_EQ(ctx_->storage.scan.rows_examined, 2);
  RIOCLS(ctx_->storage, kKeyUnit);
}

TEST_F(ScanTest, ASearchForTheEndWordScansTheRelation) {
  // The end word is never entered in a tree; its rows are found all the
  // same, by a scan.
  const std::vector<Word> values = {kKeyEndWord, 5, kKeyEndWord};
  store(values);
  const Word root = key_every_row(*ctx_, ids_, values);
  add_int_condition(1, kOpEq, kKeyEndWord);
  ctx_->access.conditions.search_key = root;
  start_scan();
  ctx_->storage.scan.search_mode = kSearchKeyRequested;
  EXPECT_EQ(search(), (Rows{kKeyEndWord, kKeyEndWord}));
  EXPECT_EQ(ctx_->storage.scan.rows_examined, 3);
  RIOCLS(ctx_->storage, kKeyUnit);
}

TEST_F(ScanTest, RowIdsThatNameNoRowEndTheSearch) {
  store({1});
  for (Word id : {Word{0}, Word{-100000}, Word{2000000}, Word{2000002}, Word{2000099},
                  Word{1030000001}, Word{-2000001}}) {
    start_scan();
    ctx_->storage.scan.next_row_id = id;
    EXPECT_EQ(search(), Rows{}) << id;
  }
}

}  // namespace
}  // namespace zel
