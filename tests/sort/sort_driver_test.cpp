// The sort driver on a real database: the (key word, RowId) pairs of
// BUILD KEY (mode 3) for fixed and variable-length attributes, each pair
// naming the row its key came from, nulls first; and the files of the sort
// gone once GTSORT has delivered the last record.
#include "sort/sort_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "access/relation_schema.h"
#include "ground/row_value.h"
#include "io/interrupts.h"
#include "storage/relation_table.h"
#include "storage/row_storage.h"
#include "support/database_from_script.h"

namespace zel {
namespace {

// This is the word the null marker -0- packs into. Pair keys and key_of_row both use it for a null
// value.
constexpr Word kNull = make_word("-0- ");

class KeyPairSort : public DatabaseFromScript {
 protected:
  void SetUp() override {
    std::string script =
        "DEFINE PAIRS\nOWNER BOSS\nATTRIBUTES\nID INTEGER\nNAME TEXT 8\nMEMO TEXT VAR\n"
        "RELATIONS\nR WITH ID NAME MEMO\nEND\nLOAD R\n";
    // 150 rows: IDs in a scrambled order, every seventh a null, names and
    // memos repeating.
    for (int n = 0; n < 150; ++n) {
      // 37 and 150 share no factor, so n*37 % 150 visits each of 0..149 exactly once and the IDs
      // are -40..109 in scrambled order. For example, n=1 gives -3 and n=4 gives 108. ID 109 comes
      // at n=77, which is not a null row, so it stays the largest key.
      const int id = (n * 37) % 150 - 40;
      // Every n with n%7==3 has a null ID, and every n with n%5==0 has a null memo.
      script += (n % 7 == 3 ? std::string("-0-") : std::to_string(id)) + " N" +
                std::to_string(n % 11) +
                (n % 5 == 0 ? " -0-" : " \"M" + std::to_string(n % 13) + "\"") + "\n";
    }
    script += "END\n";
    build(script);
    open("PAIRS", "", "BOSS");
    // R must be the current relation before SORT can read its rows; LOCREL returns 0 when it is
    // found.
    ASSERT_EQ(LOCREL(ctx->storage, make_name8("R")), 0);
  }

  struct Pair {
    Word key;
    Word row_id;
  };

  // This sets up a single ascending key, runs SORT in key-pair mode and drains GTSORT. Status
  // starts at -5 so the check shows SORT really wrote 0. After the last record, storage.status
  // must be -1 and SORTFIL.DAT must already be removed.
  std::vector<Pair> sorted_pairs(Word column, Word type, bool variable) {
    SortControl& control = ctx->sort.control;
    control.key_count = 1;
    control.key_offset[0] = column;
    control.key_direction[0] = 1;
    control.key_type[0] = type;
    control.pair_key_variable = variable ? 1 : 0;
    Word status = -5;
    SORT(*ctx, kSortKeyPairsMode, status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(folder_holds("SORTFIL.DAT"));
    std::vector<Pair> pairs;
    std::span<const Word> record;
    while (GTSORT(*ctx, record)) {
      EXPECT_EQ(record.size(), 2u);
      pairs.push_back({record[0], record[1]});
    }
    EXPECT_EQ(ctx->storage.status, -1);
    EXPECT_FALSE(folder_holds("SORTFIL.DAT"));
    return pairs;
  }

  bool folder_holds(const std::string& name) const {
    return std::filesystem::exists(folder / name);
  }

  // The key word of the row at ROW_ID, read straight from the DataFile.
  Word key_of_row(Word row_id, Word column, bool variable) {
    Word id = row_id;
    Word index = 0;
    Word length = 0;
    // GETDAT fills index and length, which row_words turns into the row's words. A fixed attribute
    // is word column-1 of the row. A variable one is found by locate_variable_value, and an empty
    // value stands for the null word.
    GETDAT(ctx->storage, 2, id, index, length);
    const std::span<const Word> row = row_words(ctx->storage, index, length);
    if (!variable) return row[static_cast<std::size_t>(column - 1)];
    const RowValue value = locate_variable_value(row, column);
    return value.words.empty() ? kNull : value.words[0];
  }

  void expect_pairs_of_every_row(Word column, Word type, bool variable) {
    const std::vector<Pair> pairs = sorted_pairs(column, type, variable);
    ASSERT_EQ(pairs.size(), 150u);
    // Each pair's key must compare at most equal to the next one's (compare_sort_records returns
    // no more than 0), so the keys never decrease.
    const std::vector<SortKey> keys{{1, true, type, true}};
    std::vector<Word> row_ids;
    for (std::size_t n = 0; n < pairs.size(); ++n) {
      EXPECT_EQ(key_of_row(pairs[n].row_id, column, variable), pairs[n].key) << n;
      row_ids.push_back(pairs[n].row_id);
      if (n == 0) continue;
      EXPECT_LE(compare_sort_records(keys, std::vector<Word>{pairs[n - 1].key},
                                     std::vector<Word>{pairs[n].key}),
                0)
          << n;
    }
    // Together with the 150 pairs counted above, no repeated RowId after sorting means every row
    // appears exactly once.
    std::sort(row_ids.begin(), row_ids.end());
    EXPECT_EQ(std::adjacent_find(row_ids.begin(), row_ids.end()), row_ids.end());
  }
};

TEST_F(KeyPairSort, IntegerKeysNullsFirst) {
  expect_pairs_of_every_row(1, kSortKeyInteger, false);
  const std::vector<Pair> pairs = sorted_pairs(1, kSortKeyInteger, false);
  EXPECT_EQ(pairs.front().key, kNull);
  EXPECT_EQ(pairs.back().key, 109);
}

TEST_F(KeyPairSort, TextKeysOfAFixedAttribute) {
  expect_pairs_of_every_row(2, kSortKeyText, false);
}

TEST_F(KeyPairSort, TheFirstWordOfAVariableLengthValue) {
  expect_pairs_of_every_row(4, kSortKeyText, true);
}

TEST_F(KeyPairSort, ThroughRunsOnDiskToo) {
  // Tight limits make the sort spill runs to disk; merge_passes above 0 proves the merge path ran.
  ctx->sort.limits = SortLimits{256, 2};
  expect_pairs_of_every_row(1, kSortKeyInteger, false);
  EXPECT_GT(ctx->sort.engine.merge_passes(), 0);
}

TEST_F(KeyPairSort, ASortFileThatCannotBeMadeEndsWithTheBuildKeyMessage) {
  // A directory at SORTFIL.DAT's path makes the file impossible to create. The sort must report
  // this and leave the directory in place.
  std::filesystem::create_directory(folder / "SORTFIL.DAT");
  ctx->sort.control.key_count = 1;
  ctx->sort.control.key_offset[0] = 1;
  ctx->sort.control.key_type[0] = kSortKeyInteger;
  Word status = 0;
  SORT(*ctx, kSortKeyPairsMode, status);
  EXPECT_NE(status, 0);
  EXPECT_NE(output().find(" ERROR -- COULD NOT OPEN SORTFIL.DAT"), std::string::npos) << output();
  EXPECT_TRUE(std::filesystem::is_directory(folder / "SORTFIL.DAT"));
}

TEST_F(KeyPairSort, TalliedValuesStopAtCtrlCButKeyPairsGoToTheEnd) {
  SortControl& control = ctx->sort.control;
  control.key_count = 1;
  control.key_offset[0] = 1;
  // Direction 0 sorts descending, as the first record (109) shows.
  control.key_direction[0] = 0;
  control.key_type[0] = kSortKeyInteger;
  control.value_column = 1;
  control.value_words = 1;
  Word status = 0;
  SORT(*ctx, kSortTallyMode, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(control.record_count, 150);
  std::span<const Word> record;
  ASSERT_TRUE(GTSORT(*ctx, record));
  EXPECT_EQ(record[0], 109);  // descending, the null last
  // A cancel between records stops delivery with the warning and still removes the sort file.
  request_interrupt(InterruptRequest::kCancel);
  EXPECT_FALSE(GTSORT(*ctx, record));
  EXPECT_NE(output().find(" -WARNING- COMMAND INTERRUPTED"), std::string::npos) << output();
  EXPECT_FALSE(folder_holds("SORTFIL.DAT"));

  ASSERT_EQ(LOCREL(ctx->storage, make_name8("R")), 0);
  // In key-pair mode a pending cancel neither cuts the pairs short nor is taken; take_cancel finds
  // it still pending afterwards.
  request_interrupt(InterruptRequest::kCancel);
  EXPECT_EQ(sorted_pairs(1, kSortKeyInteger, false).size(), 150u);
  EXPECT_TRUE(take_cancel());
}

}  // namespace
}  // namespace zel
