#include "storage/key_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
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

// ---------------------------------------------------------------------------
// The tree.

const Word kInt = make_word("INT ");
const Word kReal = make_word("REAL");
const Word kText = make_word("TEXT");

Word real_word(float value) {
  return std::bit_cast<Word>(value);
}

using Entry = std::array<Word, 3>;

class KeyTree : public KeyIndex {
 protected:
  void SetUp() override {
    KeyIndex::SetUp();
    Word root = 0;
    BTINIT(ctx_->storage, root);
    ASSERT_EQ(root, 2);
    ctx_->storage.key_cursor = root;
  }
  StorageState& storage() { return ctx_->storage; }
  // The entries of node NODE as the cache holds it, up to the first empty one.
  std::vector<Entry> entries(Word node) {
    Word kq = 0;
    BTGET(storage(), node, kq);
    std::vector<Entry> found;
    for (int e = 1; e <= kEntriesPerNode; ++e) {
      const std::span<Word> w = key_entry(storage(), kq, e);
      if (w[0] == 0 && w[1] == 0 && w[2] == 0) break;
      found.push_back({w[0], w[1], w[2]});
    }
    return found;
  }
  // Every RowId a search for KEY delivers, in order.
  std::vector<Word> rows_under(Word key, Word type = make_word("INT ")) {
    Word row_id = 0;
    Word next = 0;
    if (type == kReal) {
      BTLKR(storage(), key, row_id, next);
    } else {
      BTLKI(storage(), key, row_id, next);
    }
    std::vector<Word> rows;
    for (int guard = 0; row_id != 0 && guard < 100000; ++guard) {
      rows.push_back(row_id);
      if (next == 0) break;
      MOTSCN(storage(), next, row_id);
    }
    return rows;
  }
  static Word row_of(Word key) { return 2000000 + key; }
};

TEST_F(KeyTree, FortyTwoAscendingKeysSplitTheRootUnderANewRoot) {
  for (Word key = 1; key <= 41; ++key) BTADD(storage(), key, row_of(key), kInt);
  std::vector<Entry> root = entries(2);
  ASSERT_EQ(root.size(), 42u);  // 41 keys and the end entry: full
  EXPECT_EQ(root[40], (Entry{41, row_of(41), 0}));
  EXPECT_EQ(root[41], (Entry{kKeyEndWord, 1, 0}));
  EXPECT_EQ(storage().key_cursor, 2);

  BTADD(storage(), 42, row_of(42), kInt);
  EXPECT_EQ(storage().status, 0);
  // The lower half went to node 3, without an end entry; node 2 kept the
  // upper half and its end entry; node 4 is the new root.
  std::vector<Entry> lower;
  for (Word key = 1; key <= 21; ++key) lower.push_back({key, row_of(key), 0});
  std::vector<Entry> upper;
  for (Word key = 22; key <= 42; ++key) upper.push_back({key, row_of(key), 0});
  upper.push_back({kKeyEndWord, 1, 0});
  EXPECT_EQ(entries(3), lower);
  EXPECT_EQ(entries(2), upper);
  EXPECT_EQ(entries(4), (std::vector<Entry>{{21, -3, 0}, {kKeyEndWord, -2, 0}}));
  EXPECT_EQ(storage().key_cursor, 4);
  EXPECT_EQ(storage().key_file.next_node, 5);
  for (Word key = 1; key <= 42; ++key) {
    EXPECT_EQ(rows_under(key), (std::vector<Word>{row_of(key)})) << key;
  }
  // A lookup beyond every key ends on an end entry and finds nothing; so do
  // one below them all and one between.
  for (Word key : {Word{43}, Word{0}, Word{-7}}) {
    Word row_id = -1;
    Word next = -1;
    BTLKI(storage(), key, row_id, next);
    EXPECT_EQ(row_id, 0) << key;
    EXPECT_EQ(next, 0) << key;
  }

  // The nodes reach the file word for word as the cache holds them.
  ASSERT_EQ(write_changed_key_nodes(storage()).code(), 0);
  const std::vector<Word> root_words = node_on_disk(4);
  EXPECT_EQ((std::vector<Word>(root_words.begin(), root_words.begin() + 7)),
            (std::vector<Word>{21, -3, 0, kKeyEndWord, -2, 0, 0}));
  EXPECT_EQ(std::count(root_words.begin(), root_words.end(), 0), kWordsPerKeyNode - 4);
  const std::vector<Word> upper_words = node_on_disk(2);
  EXPECT_EQ(upper_words[0], 22);
  EXPECT_EQ(upper_words[63], kKeyEndWord);
  EXPECT_EQ(upper_words[66], 0);
  EXPECT_EQ(node_on_disk(3)[60], 21);
}

TEST_F(KeyTree, ManyKeysInAnyOrderAreAllFoundThroughSeveralLevels) {
  // 5000 keys in a shuffled order, every fifth one twice: more nodes than
  // the cache holds, and three levels.
  std::vector<Word> keys;
  for (Word key = 0; key < 5000; ++key) keys.push_back(key * 7 - 9000);
  std::mt19937 random(12);
  std::shuffle(keys.begin(), keys.end(), random);
  std::map<Word, std::vector<Word>> model;
  Word row = 2000000;
  for (Word key : keys) {
    for (int copy = 0; copy < (key % 5 == 0 ? 2 : 1); ++copy) {
      BTADD(storage(), key, ++row, kInt);
      model[key].push_back(row);
    }
  }
  EXPECT_EQ(storage().status, 0);
  EXPECT_NE(storage().key_cursor, 2);
  for (const auto& [key, rows] : model) EXPECT_EQ(rows_under(key), rows) << key;
  EXPECT_EQ(rows_under(-9001), std::vector<Word>{});
  Word key = 0;
  Word row_id = 0;
  ASSERT_TRUE(key_extreme(storage(), false, key, row_id));
  EXPECT_EQ(key, -9000);
  EXPECT_EQ(row_id, model[-9000].front());
  ASSERT_TRUE(key_extreme(storage(), true, key, row_id));
  EXPECT_EQ(key, 4999 * 7 - 9000);

  // Written out and read back through a cache emptied of them.
  ASSERT_EQ(write_changed_key_nodes(storage()).code(), 0);
  storage().key_cache = KeyNodeCache{};
  for (const auto& [key, rows] : model) EXPECT_EQ(rows_under(key), rows) << key;
}

TEST_F(KeyTree, RowsUnderOneKeyFormAnOccurrenceListAndBtrepRemovesOne) {
  const Word v = 77;
  BTADD(storage(), v, 3000001, kInt);
  EXPECT_EQ(storage().key_file.list_words_used, kWordsPerKeyNode + 1);
  BTADD(storage(), v, 3000002, kInt);
  // The first duplicate of a new file starts a list node at the next node
  // record: its first cell holds the first row, the second the new one.
  EXPECT_EQ(storage().key_file.list_node, 3);
  EXPECT_EQ(storage().key_file.next_node, 4);
  EXPECT_EQ(storage().key_file.list_words_used, 4);
  BTADD(storage(), v, 3000003, kInt);
  EXPECT_EQ(entries(2)[0], (Entry{v, 500003, 100003}));
  EXPECT_EQ(entries(2)[1], (Entry{kKeyEndWord, 1, 0}));

  Word row_id = 0;
  Word next = 0;
  BTLKI(storage(), v, row_id, next);
  EXPECT_EQ(row_id, 3000001);
  EXPECT_EQ(next, 300003);
  MOTSCN(storage(), next, row_id);
  EXPECT_EQ(row_id, 3000002);
  MOTSCN(storage(), next, row_id);
  EXPECT_EQ(row_id, 3000003);
  EXPECT_EQ(next, 0);
  MOTSCN(storage(), next, row_id);
  EXPECT_EQ(row_id, 0);

  BTREP(storage(), v, 0, 3000002, kInt);
  EXPECT_EQ(rows_under(v), (std::vector<Word>{3000001, 3000003}));
  // Removing the first as well: the lookup starts at the first row left.
  BTREP(storage(), v, 0, 3000001, kInt);
  EXPECT_EQ(rows_under(v), (std::vector<Word>{3000003}));
  // A replacement takes the place of the occurrence it replaces.
  BTREP(storage(), v, 3000009, 3000003, kInt);
  EXPECT_EQ(rows_under(v), (std::vector<Word>{3000009}));
  // A key or a row that is not there changes nothing.
  BTREP(storage(), 78, 0, 3000009, kInt);
  BTREP(storage(), v, 0, 3000001, kInt);
  EXPECT_EQ(rows_under(v), (std::vector<Word>{3000009}));

  // A single row's entry: its RowId is replaced in the leaf.
  BTADD(storage(), 5, 3000005, kInt);
  BTREP(storage(), 5, 0, 3000005, kInt);
  EXPECT_EQ(entries(2)[0], (Entry{5, 0, 0}));
  EXPECT_EQ(rows_under(5), std::vector<Word>{});
  EXPECT_EQ(storage().status, 0);
}

TEST_F(KeyTree, AFullNodeEndingInARemovedOccurrenceSplitsAndKeepsItsSeparator) {
  // 42 even keys split into 2..42 (node 3) and 44..84; the odd keys below 42
  // fill node 3, whose last entry is the separator 42.
  for (Word key = 2; key <= 84; key += 2) BTADD(storage(), key, row_of(key), kInt);
  for (Word key = 1; key < 42; key += 2) BTADD(storage(), key, row_of(key), kInt);
  ASSERT_EQ(entries(3).size(), 42u);
  BTREP(storage(), 42, 0, row_of(42), kInt);
  ASSERT_EQ(entries(3).back(), (Entry{42, 0, 0}));
  // The next key for node 3 finds it full: it splits, and 42 stays.
  BTADD(storage(), 0, row_of(0), kInt);
  EXPECT_EQ(storage().status, 0);
  for (Word key = 0; key <= 84; ++key) {
    if (key == 42 || (key > 42 && key % 2 == 1)) continue;
    EXPECT_EQ(rows_under(key), std::vector<Word>{row_of(key)}) << key;
  }
  BTADD(storage(), 42, row_of(99), kInt);
  EXPECT_EQ(storage().status, 0);
  EXPECT_EQ(rows_under(42), std::vector<Word>{row_of(99)});
}

TEST_F(KeyTree, ListNodesFillUpAndANewOneStarts) {
  // 63 cells fill a list node; the 64th opens the next node record.
  for (Word row = 1; row <= 64; ++row) BTADD(storage(), 9, 3000000 + row, kInt);
  EXPECT_EQ(storage().key_file.list_node, 4);
  EXPECT_EQ(storage().key_file.list_words_used, 2);
  std::vector<Word> expected;
  for (Word row = 1; row <= 64; ++row) expected.push_back(3000000 + row);
  EXPECT_EQ(rows_under(9), expected);
}

TEST_F(KeyTree, IntegerAndTextKeysOrderAsIntegersOthersAsReals) {
  // As integers the word of -1.0 lies below that of -2.0; as reals above.
  const Word minus_one = real_word(-1.0f);
  const Word minus_two = real_word(-2.0f);
  const Word half = real_word(0.5f);
  for (Word key : {half, minus_one, minus_two}) BTADD(storage(), key, 3000000, kReal);
  EXPECT_EQ(entries(2)[0][0], minus_two);
  EXPECT_EQ(entries(2)[1][0], minus_one);
  EXPECT_EQ(entries(2)[2][0], half);
  EXPECT_EQ(rows_under(minus_one, kReal), std::vector<Word>{3000000});

  Word second = 0;
  BTINIT(storage(), second);
  storage().key_cursor = second;
  for (Word key : {half, minus_one, minus_two}) BTADD(storage(), key, 3000000, kText);
  EXPECT_EQ(entries(second)[0][0], minus_one);
  EXPECT_EQ(entries(second)[1][0], minus_two);
  EXPECT_EQ(entries(second)[2][0], half);

  // Every real word has its own place: -0.0 and +0.0 are two keys, both
  // found again.
  Word third = 0;
  BTINIT(storage(), third);
  storage().key_cursor = third;
  BTADD(storage(), real_word(0.0f), 3000001, kReal);
  BTADD(storage(), real_word(-0.0f), 3000002, kReal);
  EXPECT_EQ(rows_under(real_word(0.0f), kReal), std::vector<Word>{3000001});
  EXPECT_EQ(rows_under(real_word(-0.0f), kReal), std::vector<Word>{3000002});
}

TEST_F(KeyTree, TheEndWordIsNeverEnteredNorFound) {
  BTADD(storage(), kKeyEndWord, 3000001, kText);
  BTADD(storage(), kKeyEndWord, 3000002, kInt);
  EXPECT_EQ(entries(2), (std::vector<Entry>{{kKeyEndWord, 1, 0}}));
  EXPECT_EQ(rows_under(kKeyEndWord), std::vector<Word>{});
  EXPECT_EQ(storage().status, 0);
}

TEST_F(KeyTree, AnInsertionThatWouldNeedARecordAbove99999StoresNothing) {
  BTADD(storage(), 5, 3000001, kInt);
  // A duplicate needs a list node, and the next node record cannot be named
  // by a cell pointer.
  storage().key_file.next_node = kMaxKeyNodeRecord + 1;
  BTADD(storage(), 5, 3000002, kInt);
  EXPECT_EQ(storage().status, 2300 + kIosBadRequest);
  EXPECT_EQ(entries(2)[0], (Entry{5, 3000001, 0}));
  EXPECT_EQ(storage().key_file.next_node, kMaxKeyNodeRecord + 1);
  EXPECT_EQ(storage().key_file.list_node, 0);

  // A split of a full root needs two records: with one left, nothing moves.
  storage().status = 0;
  storage().key_file.next_node = 3;
  for (Word key = 10; key < 50; ++key) BTADD(storage(), key, 3000000 + key, kInt);
  ASSERT_EQ(entries(2).size(), 42u);
  storage().key_file.next_node = kMaxKeyNodeRecord;
  BTADD(storage(), 60, 3000060, kInt);
  EXPECT_EQ(storage().status, 2300 + kIosBadRequest);
  EXPECT_EQ(entries(2).size(), 42u);
  EXPECT_EQ(storage().key_cursor, 2);
  EXPECT_EQ(storage().key_file.next_node, kMaxKeyNodeRecord);
  EXPECT_EQ(rows_under(60), std::vector<Word>{});
}

TEST_F(KeyTree, ADamagedTreeIsNeitherFollowedOutOfTheFileNorRoundInCircles) {
  BTADD(storage(), 5, 3000001, kInt);
  BTADD(storage(), 5, 3000002, kInt);
  // A cell whose link leads back to itself ends the list.
  Word kq = 0;
  BTGET(storage(), 3, kq);
  const std::span<Word> words = key_entry(storage(), kq, 1);  // node words 1..3
  EXPECT_EQ(words[0], 300003);  // cell 1 (words 1, 2) links to cell 2 (words 3, 4)
  words[2] = 100003;            // and cell 2 back to cell 1
  Word row_id = 0;
  Word next = 100003;
  MOTSCN(storage(), next, row_id);
  EXPECT_EQ(row_id, 3000001);
  EXPECT_EQ(next, 300003);
  MOTSCN(storage(), next, row_id);
  EXPECT_EQ(row_id, 3000002);
  EXPECT_EQ(next, 0);
  // A root pointing beyond the records handed out finds nothing, and BTADD
  // says the tree is damaged.
  storage().key_cursor = 40;
  EXPECT_EQ(rows_under(5), std::vector<Word>{});
  BTADD(storage(), 6, 3000006, kInt);
  EXPECT_EQ(storage().status, 1003);
  EXPECT_EQ(storage().key_file.next_node, 4);
}

TEST_F(KeyTree, TheExtremesPassOverKeysWhoseRowsWereAllRemoved) {
  Word key = -1;
  Word row_id = -1;
  EXPECT_FALSE(key_extreme(storage(), false, key, row_id));
  for (Word k = 1; k <= 100; ++k) BTADD(storage(), k, 3000000 + k, kInt);
  BTREP(storage(), 1, 0, 3000001, kInt);
  BTREP(storage(), 100, 0, 3000100, kInt);
  ASSERT_TRUE(key_extreme(storage(), false, key, row_id));
  EXPECT_EQ(key, 2);
  EXPECT_EQ(row_id, 3000002);
  ASSERT_TRUE(key_extreme(storage(), true, key, row_id));
  EXPECT_EQ(key, 99);
  EXPECT_EQ(row_id, 3000099);
}

}  // namespace
}  // namespace zel
