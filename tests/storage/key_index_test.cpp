#include "storage/key_index.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <vector>

#include "context.h"
#include "storage/record_io.h"
#include "support/scratch_folder.h"

namespace zel {
namespace {

namespace fs = std::filesystem;

const Name8 kKeyFileName = make_name8("KEYS3");

class KeyIndex : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx_ = std::make_unique<Context>(std::make_unique<StringConsole>(""), scratch_.path());
    Word ios = 0;
    RIOOPN(ctx_->storage, ctx_->platform, kKeyFileName, kKeyUnit, kWordsPerKeyNode, ios);
    ASSERT_EQ(ios, 0);
    std::vector<Word> header(kWordsPerKeyNode, 0);
    RIOOUT(ctx_->storage, kKeyUnit, 1, header, kWordsPerKeyNode, ios);
    ASSERT_EQ(ios, 0);
  }
  void TearDown() override { ctx_.reset(); }

  std::vector<Word> node_on_disk(Word record) {
    std::vector<Word> words(kWordsPerKeyNode, -1);
    Word ios = 0;
    RIOIN(ctx_->storage, kKeyUnit, record, words, kWordsPerKeyNode, ios);
    EXPECT_EQ(ios, 0) << "record " << record;
    return words;
  }
  void write_node(Word record, Word first_word) {
    std::vector<Word> words(kWordsPerKeyNode, first_word);
    Word ios = 0;
    RIOOUT(ctx_->storage, kKeyUnit, record, words, kWordsPerKeyNode, ios);
    ASSERT_EQ(ios, 0);
  }
  std::uintmax_t file_records() {
    return fs::file_size(scratch_.path() / "KEYS3") / (kWordsPerKeyNode * 4);
  }
  // The cache slot (1..20) of the entry index KQ.
  static int slot_of(Word kq) { return (kq - 1) / kEntriesPerNode + 1; }
  // Fills all 20 slots with the nodes 2..21, slot S holding node S + 1.
  void fill_cache() {
    ctx_->storage.key_file.next_node = 40;
    for (Word node = 2; node <= 21; ++node) {
      Word kq = 0;
      BTGET(ctx_->storage, node, kq);
      ASSERT_EQ(slot_of(kq), node - 1);
    }
  }

  testing_support::ScratchFolder scratch_{"keys"};
  std::unique_ptr<Context> ctx_;
};

TEST_F(KeyIndex, BtinitCreatesAnEmptyLeafAtTheNextNodeRecord) {
  Word root = 0;
  BTINIT(ctx_->storage, root);
  EXPECT_EQ(root, 2);
  EXPECT_EQ(ctx_->storage.key_file.next_node, 3);
  EXPECT_EQ(ctx_->storage.db.changed, 1);
  EXPECT_EQ(file_records(), 2u);  // the record exists on disk at once
  Word kq = 0;
  BTGET(ctx_->storage, root, kq);
  EXPECT_EQ(kq, 1);
  const std::span<Word> entry = key_entry(ctx_->storage, kq, 1);
  EXPECT_EQ((std::vector<Word>(entry.begin(), entry.end())),
            (std::vector<Word>{make_word("*END"), 1, 0}));
  EXPECT_EQ(ctx_->storage.key_cache.changed[0], 1);

  Word second = 0;
  BTINIT(ctx_->storage, second);
  EXPECT_EQ(second, 3);
  EXPECT_EQ(write_changed_key_nodes(ctx_->storage).code(), 0);
  EXPECT_EQ(ctx_->storage.status, 0);
  for (Word record : {2, 3}) {
    const std::vector<Word> node = node_on_disk(record);
    EXPECT_EQ(node[0], make_word("*END"));
    EXPECT_EQ(node[1], 1);
    EXPECT_EQ(std::count(node.begin(), node.end(), 0), kWordsPerKeyNode - 2);
  }
  EXPECT_EQ(ctx_->storage.key_cache.changed[0], 0);
}

TEST_F(KeyIndex, BtgetReadsNodesAndKeepsThemCached) {
  ctx_->storage.key_file.next_node = 5;
  write_node(3, 77);
  Word kq = 0;
  BTGET(ctx_->storage, 3, kq);
  EXPECT_EQ(kq, 1);
  EXPECT_EQ(key_entry(ctx_->storage, kq, 42)[2], 77);
  BTGET(ctx_->storage, 4, kq);  // below the next node record but beyond the file: created
  EXPECT_EQ(kq, 43);
  EXPECT_EQ(key_entry(ctx_->storage, kq, 1)[0], 0);
  EXPECT_EQ(file_records(), 4u);
  BTGET(ctx_->storage, 3, kq);
  EXPECT_EQ(kq, 1);
  EXPECT_EQ(ctx_->storage.key_cache.use_count[0], 2);
  EXPECT_EQ(ctx_->storage.key_cache.last_used, 1);
  EXPECT_EQ(ctx_->storage.key_cache.slots_in_use, 2);
  EXPECT_EQ(ctx_->storage.status, 0);

  BTPUT(ctx_->storage, 9);
  EXPECT_EQ(ctx_->storage.status, 1004);
}

TEST_F(KeyIndex, TheVictimIsTheLeastUsedSlotButNeverTheOneUsedLast) {
  struct Case {
    const char* what;
    Word base_count;                           // every slot's use count ...
    std::vector<std::pair<int, Word>> counts;  // ... but these (slot, count)
    int last_used;
    int victim;
  };
  const std::vector<Case> cases{
      {"a tie goes to the later slot, passing over the one used last", 1, {}, 20, 19},
      {"a count of 0 is taken at once", 1, {{5, 0}, {6, 0}}, 20, 5},
      {"the slot used last is spared even at 0", 2, {{20, 0}, {7, 1}}, 20, 7},
      {"the smallest count", 4, {{1, 1}, {12, 0}, {13, 5}}, 12, 1},
  };
  for (const Case& c : cases) {
    SetUp();
    fill_cache();
    ctx_->storage.key_cache.use_count.fill(c.base_count);
    for (auto [slot, count] : c.counts) ctx_->storage.key_cache.use_count[slot - 1] = count;
    ctx_->storage.key_cache.last_used = c.last_used;
    const Word count_before = ctx_->storage.key_cache.use_count[c.victim - 1];
    Word kq = 0;
    BTGET(ctx_->storage, 30, kq);
    EXPECT_EQ(slot_of(kq), c.victim) << c.what;
    EXPECT_EQ(ctx_->storage.key_cache.node[c.victim - 1], 30) << c.what;
    // The slot keeps counting: its count is not reset for the new node.
    EXPECT_EQ(ctx_->storage.key_cache.use_count[c.victim - 1], count_before + 1) << c.what;
    TearDown();
  }
}

TEST_F(KeyIndex, ReuseLevelsTheCountsSoTheFirstOtherSlotGoes) {
  fill_cache();
  Word kq = 0;
  BTGET(ctx_->storage, 2, kq);  // slot 1 used last, count 2
  REUSE(ctx_->storage);
  for (int slot = 1; slot <= 20; ++slot) EXPECT_EQ(ctx_->storage.key_cache.use_count[slot - 1], 0);
  BTGET(ctx_->storage, 30, kq);
  EXPECT_EQ(slot_of(kq), 2);
}

TEST_F(KeyIndex, AChangedVictimIsWrittenBeforeItsSlotIsReused) {
  fill_cache();
  Word kq = 0;
  BTGET(ctx_->storage, 2, kq);
  key_entry(ctx_->storage, kq, 1)[0] = 1234;
  BTPUT(ctx_->storage, 2);
  BTGET(ctx_->storage, 3, kq);  // slot 1 is no longer the slot used last
  REUSE(ctx_->storage);
  BTGET(ctx_->storage, 30, kq);
  EXPECT_EQ(slot_of(kq), 1);
  EXPECT_EQ(node_on_disk(2)[0], 1234);

  // An unchanged victim is not written: a failing disk goes unnoticed.
  ctx_->storage.direct_units.find(kKeyUnit)->faults.failing_writes = 1;
  REUSE(ctx_->storage);
  BTGET(ctx_->storage, 4, kq);  // a cached node: nothing written
  BTGET(ctx_->storage, 2, kq);  // evicts slot 1 (node 30, unchanged), reads node 2 back
  EXPECT_EQ(ctx_->storage.status, 0);
  EXPECT_EQ(key_entry(ctx_->storage, kq, 1)[0], 1234);
}

TEST_F(KeyIndex, AVictimThatCannotBeWrittenStaysCachedWhileAnUnchangedSlotWillDo) {
  fill_cache();
  Word kq = 0;
  BTGET(ctx_->storage, 2, kq);
  key_entry(ctx_->storage, kq, 1)[0] = 99;
  BTPUT(ctx_->storage, 2);
  BTGET(ctx_->storage, 5, kq);
  REUSE(ctx_->storage);  // slot 1 (node 2, changed) is the first victim
  ctx_->storage.direct_units.find(kKeyUnit)->faults.failing_writes = 1;
  BTGET(ctx_->storage, 30, kq);
  EXPECT_GT(ctx_->storage.status, 2300);
  EXPECT_EQ(slot_of(kq), 2);
  EXPECT_EQ(ctx_->storage.key_cache.node[0], 2);
  EXPECT_EQ(ctx_->storage.key_cache.changed[0], 1);
  // It reaches the file with the next write-back.
  EXPECT_EQ(write_changed_key_nodes(ctx_->storage).code(), 0);
  EXPECT_EQ(node_on_disk(2)[0], 99);
}

TEST_F(KeyIndex, BtinitReportsAFailedVictimWriteThoughItsLaterStepsSucceed) {
  fill_cache();
  Word kq = 0;
  BTGET(ctx_->storage, 2, kq);
  BTPUT(ctx_->storage, 2);
  BTGET(ctx_->storage, 5, kq);
  REUSE(ctx_->storage);  // slot 1 (node 2, changed) is the first victim
  ctx_->storage.direct_units.find(kKeyUnit)->faults.failing_writes = 1;
  ctx_->storage.status = 0;
  Word root = 0;
  BTINIT(ctx_->storage, root);
  EXPECT_EQ(ctx_->storage.status, 2300 + EIO);
  // The tree is made all the same: its node is cached, marked changed.
  EXPECT_EQ(root, 40);
  EXPECT_EQ(ctx_->storage.key_file.next_node, 41);
  BTGET(ctx_->storage, root, kq);
  EXPECT_EQ(key_entry(ctx_->storage, kq, 1)[0], make_word("*END"));
  EXPECT_EQ(ctx_->storage.key_cache.changed[static_cast<std::size_t>(slot_of(kq) - 1)], 1);
}

TEST_F(KeyIndex, RecordsThatAreNoNodesAndUnreadableNodesNeverReachTheFile) {
  ctx_->storage.key_file.next_node = 5;
  write_node(3, 55);
  const std::uintmax_t records = file_records();
  for (Word bad : {Word{0}, Word{1}, Word{-4}, Word{100000}}) {
    ctx_->storage.status = 0;
    Word kq = 0;
    BTGET(ctx_->storage, bad, kq);
    EXPECT_EQ(ctx_->storage.status, 2300 + kIosBadRequest) << bad;
    const std::span<Word> entry = key_entry(ctx_->storage, kq, 1);
    ASSERT_FALSE(entry.empty());
    EXPECT_EQ(entry[0], 0) << bad;
    ctx_->storage.status = 0;
    BTPUT(ctx_->storage, bad);
    EXPECT_EQ(ctx_->storage.status, 1004) << bad;
  }
  EXPECT_EQ(write_changed_key_nodes(ctx_->storage).code(), 0);
  EXPECT_EQ(file_records(), records);
  EXPECT_EQ(node_on_disk(1)[0], 0);

  // A read error leaves the record on disk as it was; the next read gets it.
  ctx_->storage.status = 0;
  ctx_->storage.direct_units.find(kKeyUnit)->faults.failing_reads = 1;
  Word kq = 0;
  BTGET(ctx_->storage, 3, kq);
  EXPECT_GT(ctx_->storage.status, 2300);
  EXPECT_EQ(key_entry(ctx_->storage, kq, 1)[0], 0);
  EXPECT_EQ(node_on_disk(3)[0], 55);
  BTGET(ctx_->storage, 3, kq);
  EXPECT_EQ(key_entry(ctx_->storage, kq, 1)[0], 55);

  // No node record is left once the next one could not be named by a cell.
  ctx_->storage.status = 0;
  ctx_->storage.key_file.next_node = 100000;
  Word root = -1;
  BTINIT(ctx_->storage, root);
  EXPECT_EQ(root, 0);
  EXPECT_EQ(ctx_->storage.key_file.next_node, 100000);
  EXPECT_EQ(ctx_->storage.status, 2300 + kIosBadRequest);
}

TEST_F(KeyIndex, BtmoveCopiesEntriesInTheDirectionOfItsSign) {
  ctx_->storage.key_file.next_node = 3;
  Word kq = 0;
  BTGET(ctx_->storage, 2, kq);
  for (int e = 1; e <= 4; ++e) key_entry(ctx_->storage, kq, e)[0] = e * 10;
  // Entries 1..3 up by one, from the top down: exact.
  BTMOVE(ctx_->storage, kq + 3, kq + 2, -3);
  std::vector<Word> keys;
  for (int e = 1; e <= 5; ++e) keys.push_back(key_entry(ctx_->storage, kq, e)[0]);
  EXPECT_EQ(keys, (std::vector<Word>{10, 10, 20, 30, 0}));
  // Entries 2..5 down by one, from the bottom up: exact.
  BTMOVE(ctx_->storage, kq, kq + 1, 4);
  keys.clear();
  for (int e = 1; e <= 5; ++e) keys.push_back(key_entry(ctx_->storage, kq, e)[0]);
  EXPECT_EQ(keys, (std::vector<Word>{10, 20, 30, 0, 0}));
  // Entries outside the cache are not touched.
  BTMOVE(ctx_->storage, 840, 1, 3);
  EXPECT_TRUE(key_entry(ctx_->storage, 841, 1).empty());
}

}  // namespace
}  // namespace zel
