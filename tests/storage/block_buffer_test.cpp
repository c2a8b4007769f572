#include "storage/block_buffer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "context.h"

namespace zel {
namespace {

std::unique_ptr<Context> fresh_context() {
  return std::make_unique<Context>(std::make_unique<StringConsole>(""));
}

// Fills block IB with BASE, BASE+1, ... so that moves can be checked word by word.
void fill_block(Context& ctx, int ib, Word base) {
  std::span<Word> words = block_words(ctx.storage, ib);
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = base + static_cast<Word>(i);
}

void expect_block_holds(Context& ctx, int ib, Word base, std::size_t count) {
  std::span<Word> words = block_words(ctx.storage, ib);
  ASSERT_GE(words.size(), count);
  for (std::size_t i = 0; i < count; ++i) {
    ASSERT_EQ(words[i], base + static_cast<Word>(i)) << "block " << ib << " word " << i + 1;
  }
}

TEST(BlockBuffer, ReleasingABlockMovesTheBlocksBehindItDownIntact) {
  auto ctx = fresh_context();
  BLKDEF(ctx->storage, 1, 1024, 1);
  BLKDEF(ctx->storage, 10, 7, 20);
  BLKDEF(ctx->storage, 11, 300, 1);
  EXPECT_EQ(BLKLOC(ctx->storage, 10), 1025);
  EXPECT_EQ(BLKLOC(ctx->storage, 11), 1165);
  EXPECT_EQ(ctx->storage.block_directory.highest, 11);
  fill_block(*ctx, 10, 1000);
  fill_block(*ctx, 11, 5000);

  BLKCLR(ctx->storage, 1);
  EXPECT_EQ(BLKLOC(ctx->storage, 10), 1);
  EXPECT_EQ(BLKLOC(ctx->storage, 11), 141);
  EXPECT_EQ(ctx->storage.block_directory.next_free, 441);
  expect_block_holds(*ctx, 10, 1000, 140);
  expect_block_holds(*ctx, 11, 5000, 300);
  // The words freed at the end are not left holding stale data of block 11.
  EXPECT_EQ(ctx->storage.block_buffer.words[440], 0);
  EXPECT_EQ(ctx->storage.status, 0);

  // Releasing the highest block lowers the highest number by one.
  BLKCLR(ctx->storage, 11);
  EXPECT_EQ(ctx->storage.block_directory.highest, 10);
  EXPECT_EQ(ctx->storage.block_directory.next_free, 141);
  // Releasing an undefined block does nothing.
  BLKCLR(ctx->storage, 11);
  EXPECT_EQ(ctx->storage.block_directory.next_free, 141);
}

TEST(BlockBuffer, GrowingAndShrinkingKeepContentAndMoveTheBlocksBehind) {
  auto ctx = fresh_context();
  BLKDEF(ctx->storage, 1, 1024, 1);
  BLKDEF(ctx->storage, 2, 1024, 1);
  fill_block(*ctx, 1, 1);
  fill_block(*ctx, 2, 70000);

  BLKCHG(ctx->storage, 1, 1024, 2);
  EXPECT_EQ(BLKLOC(ctx->storage, 2), 2049);
  expect_block_holds(*ctx, 1, 1, 1024);
  expect_block_holds(*ctx, 2, 70000, 1024);
  std::span<Word> grown = block_words(ctx->storage, 1);
  ASSERT_EQ(grown.size(), 2048u);
  for (std::size_t i = 1024; i < 2048; ++i) ASSERT_EQ(grown[i], 0) << "new word " << i + 1;

  BLKCHG(ctx->storage, 1, 10, 1);
  EXPECT_EQ(BLKLOC(ctx->storage, 2), 11);
  EXPECT_EQ(ctx->storage.block_directory.next_free, 1035);
  expect_block_holds(*ctx, 1, 1, 10);
  expect_block_holds(*ctx, 2, 70000, 1024);
  EXPECT_EQ(ctx->storage.status, 0);
}

TEST(BlockBuffer, ResizingToTheSameSizeChangesNothing) {
  auto ctx = fresh_context();
  BLKDEF(ctx->storage, 1, 1024, 1);
  fill_block(*ctx, 1, 7);
  const BlockDirectory before = ctx->storage.block_directory;
  BLKCHG(ctx->storage, 1, 1, 1024);
  EXPECT_EQ(ctx->storage.block_directory.element_length, before.element_length);
  EXPECT_EQ(ctx->storage.block_directory.element_count, before.element_count);
  EXPECT_EQ(ctx->storage.block_directory.element_length[0], 1024);
  EXPECT_EQ(ctx->storage.block_directory.next_free, before.next_free);
  expect_block_holds(*ctx, 1, 7, 1024);
}

TEST(BlockBuffer, ThePoolHoldsAtMost4607Words) {
  struct Case {
    Word len, num;
    Word status;
  };
  for (const Case c : {Case{4607, 1, 0}, Case{4608, 1, 1001}, Case{1, 4607, 0}, Case{-1, 5, 1001},
                       Case{100000, 100000, 1001}}) {
    auto ctx = fresh_context();
    BLKDEF(ctx->storage, 4, c.len, c.num);
    EXPECT_EQ(ctx->storage.status, c.status) << c.len << " x " << c.num;
    EXPECT_EQ(block_size(ctx->storage, 4), c.status == 0 ? c.len * c.num : 0);
  }

  // A resize that does not fit changes nothing.
  auto ctx = fresh_context();
  BLKDEF(ctx->storage, 1, 1024, 1);
  BLKDEF(ctx->storage, 2, 3000, 1);
  fill_block(*ctx, 2, 9);
  BLKCHG(ctx->storage, 1, 1024, 2);
  EXPECT_EQ(ctx->storage.status, 1001);
  EXPECT_EQ(block_size(ctx->storage, 1), 1024);
  EXPECT_EQ(BLKLOC(ctx->storage, 2), 1025);
  expect_block_holds(*ctx, 2, 9, 3000);

  // Redefining a block that then does not fit leaves it undefined.
  ctx->storage.status = 0;
  BLKDEF(ctx->storage, 1, 2000, 1);
  EXPECT_EQ(ctx->storage.status, 1001);
  EXPECT_EQ(block_size(ctx->storage, 1), 0);
  EXPECT_EQ(BLKLOC(ctx->storage, 2), 1);
  expect_block_holds(*ctx, 2, 9, 3000);
}

TEST(BlockBuffer, UndefinedAndOutOfRangeBlocksAreReportedNotUsed) {
  auto ctx = fresh_context();
  EXPECT_EQ(BLKLOC(ctx->storage, 5), 0);
  EXPECT_EQ(ctx->storage.status, 1002);
  for (int ib : {0, 21, -3}) {
    ctx->storage.status = 0;
    BLKDEF(ctx->storage, ib, 1, 1);
    EXPECT_EQ(ctx->storage.status, 1001) << ib;
    ctx->storage.status = 0;
    EXPECT_EQ(BLKLOC(ctx->storage, ib), 0) << ib;
    EXPECT_EQ(ctx->storage.status, 1002) << ib;
    BLKCLR(ctx->storage, ib);
    EXPECT_TRUE(block_words(ctx->storage, ib).empty());
  }
  EXPECT_EQ(ctx->storage.block_directory.next_free, 1);
}

TEST(BlockBuffer, EmptyBlocksKeepTheirPlaceInTheOrderOfDefinition) {
  // A block of zero words shares its start with the block defined after it;
  // growing it must move that block, not overlap it.
  auto ctx = fresh_context();
  BLKDEF(ctx->storage, 10, 7, 0);
  BLKDEF(ctx->storage, 11, 5, 1);
  fill_block(*ctx, 11, 40);
  BLKCHG(ctx->storage, 10, 7, 2);
  EXPECT_EQ(BLKLOC(ctx->storage, 10), 1);
  EXPECT_EQ(BLKLOC(ctx->storage, 11), 15);
  expect_block_holds(*ctx, 11, 40, 5);

  // And the other way round: an empty block defined after block 11 moves with it.
  BLKDEF(ctx->storage, 12, 3, 0);
  EXPECT_EQ(BLKLOC(ctx->storage, 12), 20);
  BLKCLR(ctx->storage, 11);
  EXPECT_EQ(BLKLOC(ctx->storage, 12), 15);
  EXPECT_EQ(ctx->storage.block_directory.next_free, 15);
}

TEST(BlockBuffer, BlkmovCopiesInTheDirectionOfItsSign) {
  // Descending order makes a move to a higher place within one array exact.
  std::vector<Word> up{1, 2, 3, 4, 0};
  BLKMOV(up.data() + 1, up.data(), -3);
  EXPECT_EQ(up, (std::vector<Word>{1, 1, 2, 3, 0}));
  // Ascending order over an overlap to a higher place smears the first word.
  std::vector<Word> smear{1, 2, 3, 4, 0};
  BLKMOV(smear.data() + 1, smear.data(), 3);
  EXPECT_EQ(smear, (std::vector<Word>{1, 1, 1, 1, 0}));
  std::vector<Word> zeros{5, 6, 7};
  ZEROIT(zeros.data(), 0);
  ZEROIT(zeros.data(), -2);
  EXPECT_EQ(zeros, (std::vector<Word>{5, 6, 7}));
  ZEROIT(zeros.data(), 2);
  EXPECT_EQ(zeros, (std::vector<Word>{0, 0, 7}));
}

TEST(BlockBuffer, CleaningEmptiesThePoolAndForgetsTheSlots) {
  auto ctx = fresh_context();
  BLKDEF(ctx->storage, 1, 1024, 1);
  BLKDEF(ctx->storage, 4, 100, 3);
  fill_block(*ctx, 4, 3);
  ctx->storage.data_file.slot_record = {1, 0, 0};
  BLKCLN(ctx->storage);
  EXPECT_EQ(ctx->storage.block_directory.next_free, 1);
  EXPECT_EQ(ctx->storage.block_directory.highest, 0);
  EXPECT_EQ(ctx->storage.data_file.slot_record, (std::array<Word, 3>{0, 0, 0}));
  EXPECT_TRUE(block_words(ctx->storage, 4).empty());
  for (Word w : ctx->storage.block_buffer.words) ASSERT_EQ(w, 0);
}

}  // namespace
}  // namespace zel
