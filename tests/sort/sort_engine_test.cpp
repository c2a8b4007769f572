// The sort engine: the order of each key type in both directions (nulls
// first ascending, last descending), several keys, and the external path
// (runs and merge passes through the sort's files) giving the order the
// in-memory sort gives, with every file gone afterwards, after faults too.
#include "sort/sort_engine.h"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace zel {
namespace {

using testing_support::ScratchFolder;

// Each sort here runs through a SortEngine in the order open, add for every record, finish, then
// next until it stops giving records; most tests use sort_records for this, which also collects
// the counts of runs written and merge passes. Expected orders are either written out or checked
// against compare_sort_records: in_order checks each pair of neighbours, and canonical fixes the
// order among ties so two sorts can be compared. Each test sorts inside a ScratchFolder, and the
// tests about files check that the folder is empty afterwards. kNull is the word the cases use as
// the null marker.
constexpr Word kNull = make_word("-0- ");

// Copies the float's bits into a Word unchanged, so a real key is stored as its bit pattern;
// std::bit_cast needs float and Word to be the same size.
Word real_word(float value) {
  return std::bit_cast<Word>(value);
}

using Records = std::vector<std::vector<Word>>;

// The records in the order next delivered them, with the engine's own counts; ExternalSort expects
// zero runs from the sort with default limits.
struct SortRun {
  Records sorted;
  std::size_t runs = 0;
  int passes = 0;
};

// Uses EXPECT rather than ASSERT, so a failing open, add or finish is reported and the sort still
// runs to the end; limits default to SortLimits{}.
SortRun sort_records(const std::filesystem::path& folder, std::vector<SortKey> keys,
                     const Records& records, SortLimits limits = {}) {
  SortEngine engine;
  SortRun result;
  EXPECT_EQ(engine.open(folder, std::move(keys), limits), 0);
  for (const auto& record : records) EXPECT_TRUE(engine.add(record));
  EXPECT_TRUE(engine.finish());
  // next fills this span on each call, and the record is copied into its own vector before the
  // following call.
  std::span<const Word> record;
  while (engine.next(record) == SortEngine::Next::kRecord) {
    result.sorted.emplace_back(record.begin(), record.end());
  }
  result.runs = engine.runs_written();
  result.passes = engine.merge_passes();
  // A lost or repeated record shows up here even when the order checks pass.
  EXPECT_EQ(result.sorted.size(), records.size());
  return result;
}

// at(0) throws on an empty record; every record built in these tests has at least one word.
std::vector<Word> first_words(const Records& records) {
  std::vector<Word> words;
  for (const auto& record : records) words.push_back(record.at(0));
  return words;
}

// Each input word becomes a one-word record, and expected is the order of those words after
// sorting.
struct OneKeyCase {
  const char* what;
  Word type;
  bool ascending;
  std::vector<Word> input;
  std::vector<Word> expected;
};

class OneKeyOrder : public ::testing::TestWithParam<OneKeyCase> {};

TEST_P(OneKeyOrder, SortsByTypeAndDirection) {
  const OneKeyCase& c = GetParam();
  ScratchFolder scratch("sort");
  Records records;
  for (Word word : c.input) records.push_back({word});
  // The first field of SortKey is the record word the key reads, counted from 1; the fourth field
  // true marks that word as the start of a value.
  const SortRun run =
      sort_records(scratch.path(), {SortKey{1, c.ascending, c.type, true}}, records);
  EXPECT_EQ(first_words(run.sorted), c.expected) << c.what;
}

// The integer cases include the smallest and largest 32-bit values to check the extremes; in the
// text case "AB" comes before "ABC" and both come before "B", so a text that is a prefix of
// another sorts first.
INSTANTIATE_TEST_SUITE_P(
    Keys, OneKeyOrder,
    ::testing::Values(
        OneKeyCase{"integers ascending, null first",
                   kSortKeyInteger,
                   true,
                   {5, -7, kNull, 0, 2147483647, -2147483647 - 1, 758197536},
                   {kNull, -2147483647 - 1, -7, 0, 5, 758197536, 2147483647}},
        OneKeyCase{"integers descending, null last",
                   kSortKeyInteger,
                   false,
                   {5, kNull, -7, 0},
                   {5, 0, -7, kNull}},
        OneKeyCase{"reals ascending, null first",
                   kSortKeyReal,
                   true,
                   {real_word(2.5f), real_word(-1.0f), kNull, real_word(-100.0f), real_word(1e-30f),
                    real_word(1e30f)},
                   {kNull, real_word(-100.0f), real_word(-1.0f), real_word(1e-30f), real_word(2.5f),
                    real_word(1e30f)}},
        OneKeyCase{"reals descending, null last",
                   kSortKeyReal,
                   false,
                   {real_word(-1.0f), kNull, real_word(3.0f)},
                   {real_word(3.0f), real_word(-1.0f), kNull}},
        OneKeyCase{"doubles by the real in their first word",
                   kSortKeyDouble,
                   true,
                   {real_word(0.75f), kNull, real_word(-0.0025f), real_word(12345678.0f)},
                   {kNull, real_word(-0.0025f), real_word(0.75f), real_word(12345678.0f)}},
        OneKeyCase{"text by unsigned codes: blank, digits, upper, lower, high codes",
                   kSortKeyText,
                   true,
                   {make_word("b"), make_word("\xE9t\xE9"), make_word("B"), make_word("AB"),
                    make_word("A"), make_word("1"), kNull, make_word("ABC")},
                   {kNull, make_word("1"), make_word("A"), make_word("AB"), make_word("ABC"),
                    make_word("B"), make_word("b"), make_word("\xE9t\xE9")}},
        OneKeyCase{"text descending, null last",
                   kSortKeyText,
                   false,
                   {make_word("A"), kNull, make_word("Z"), make_word("a")},
                   {make_word("a"), make_word("Z"), make_word("A"), kNull}}));

// The bit patterns of -0.0 and 0.0 differ, but a real key must compare them as equal.
TEST(SortEngine, MinusZeroEqualsZeroAmongReals) {
  const std::vector<SortKey> keys{{1, true, kSortKeyReal, true}};
  EXPECT_EQ(compare_sort_records(keys, std::vector<Word>{real_word(-0.0f)},
                                 std::vector<Word>{real_word(0.0f)}),
            0);
}

TEST(SortEngine, OnlyTheFirstWordOfAValueIsANull) {
  // "ABCD-0- " is a text whose second word happens to look like the null
  // marker: as a further word of the value it sorts by its characters,
  // after "ABCD" followed by blanks.
  const std::vector<SortKey> keys{{1, true, kSortKeyText, true}, {2, true, kSortKeyText, false}};
  const std::vector<Word> marker_inside{make_word("ABCD"), kNull};
  const std::vector<Word> blanks{make_word("ABCD"), kBlankWord};
  EXPECT_GT(compare_sort_records(keys, marker_inside, blanks), 0);
}

// Descending text gives Z, then B, then A; among equal texts the integer key rises with null
// first, so {A, null} comes before {A, 1}.
TEST(SortEngine, DescendingTextThenAscendingInteger) {
  ScratchFolder scratch("sort");
  const Records records{{make_word("B"), 3}, {make_word("A"), 1},     {make_word("B"), -2},
                        {make_word("Z"), 9}, {make_word("A"), kNull}, {make_word("B"), 0}};
  const SortRun run = sort_records(
      scratch.path(), {{1, false, kSortKeyText, true}, {2, true, kSortKeyInteger, true}}, records);
  const Records expected{{make_word("Z"), 9}, {make_word("B"), -2},    {make_word("B"), 0},
                         {make_word("B"), 3}, {make_word("A"), kNull}, {make_word("A"), 1}};
  EXPECT_EQ(run.sorted, expected);
}

TEST(SortEngine, AscendingDescendingAscendingKeys) {
  ScratchFolder scratch("sort");
  Records records;
  // Builds all eight records from a and b and c, each 1 or 2, in an order that sorts nothing in
  // advance.
  for (Word a : {2, 1})
    for (Word b : {1, 2})
      for (Word c : {2, 1}) records.push_back({a, b, c});
  const SortRun run = sort_records(scratch.path(),
                                   {{1, true, kSortKeyInteger, true},
                                    {2, false, kSortKeyInteger, true},
                                    {3, true, kSortKeyInteger, true}},
                                   records);
  // a rises, b falls within each a, and c rises within each b: for a = 1, b = 2 comes first with c
  // = 1 then 2.
  const Records expected{{1, 2, 1}, {1, 2, 2}, {1, 1, 1}, {1, 1, 2},
                         {2, 2, 1}, {2, 2, 2}, {2, 1, 1}, {2, 1, 2}};
  EXPECT_EQ(run.sorted, expected);
}

TEST(SortEngine, AKeyBeyondTheRecordCountsAsNull) {
  ScratchFolder scratch("sort");
  // Record {2} has no second word, so its key is null and comes first; then -5 (record 3), then 5
  // (record 1), which gives first words 2, 3, 1.
  const SortRun run =
      sort_records(scratch.path(), {{2, true, kSortKeyInteger, true}}, {{1, 5}, {2}, {3, -5}});
  EXPECT_EQ(first_words(run.sorted), (std::vector<Word>{2, 3, 1}));
}

// Random records of 1 to 6 words over a few key values (many ties), keys of
// every type and both directions; the keys of each record as the order sees
// them.
Records random_records(int count, unsigned seed) {
  std::mt19937 random(seed);
  const std::vector<Word> words{
      kNull, -3, 0, 7, make_word("AB"), make_word("ab"), real_word(-2.f), real_word(0.5f)};
  Records records;
  for (int n = 0; n < count; ++n) {
    // Lengths from 1 to 6, so keys 2 to 4 of kMixedKeys often fall beyond the record and count as
    // null; each word is drawn from eight values, so integers, texts and reals turn up under keys
    // of any type.
    std::vector<Word> record(1 + random() % 6);
    for (Word& word : record) word = words[random() % words.size()];
    records.push_back(record);
  }
  return records;
}

// The first sort key reads word 2, not word 1, and the directions alternate; each key is a
// one-word value.
const std::vector<SortKey> kMixedKeys{{2, false, kSortKeyText, true},
                                      {1, true, kSortKeyInteger, true},
                                      {3, true, kSortKeyReal, true},
                                      {4, false, kSortKeyDouble, true}};

// True when no record compares greater than the one after it; an empty list or a single record
// passes.
bool in_order(const std::vector<SortKey>& keys, const Records& records) {
  for (std::size_t n = 1; n < records.size(); ++n) {
    if (compare_sort_records(keys, records[n - 1], records[n]) > 0) return false;
  }
  return true;
}

// The records grouped by equal keys: each group's records in a fixed order,
// so two sorts that differ only among ties compare equal.
Records canonical(const std::vector<SortKey>& keys, Records records) {
  std::stable_sort(records.begin(), records.end(), [&](const auto& a, const auto& b) {
    const int order = compare_sort_records(keys, a, b);
    // Ties are broken by comparing the raw words of the two vectors, so any two orderings of the
    // same records that differ only among ties end identical.
    return order != 0 ? order < 0 : a < b;
  });
  return records;
}

// memory_bytes and merge_order go into SortLimits; expect_passes says whether the case must need
// at least one merge pass.
struct ExternalCase {
  const char* what;
  std::size_t memory_bytes;
  int merge_order;
  int records;
  bool expect_passes;
};

class ExternalSort : public ::testing::TestWithParam<ExternalCase> {};

TEST_P(ExternalSort, GivesTheInMemoryOrderAndLeavesNoFiles) {
  const ExternalCase& c = GetParam();
  ScratchFolder scratch("sort");
  // The same seed gives both sorts the same records: the first, under default limits, must write
  // no runs, and the second is forced to spill runs.
  const Records records = random_records(c.records, 7);
  const SortRun in_memory = sort_records(scratch.path(), kMixedKeys, records);
  EXPECT_EQ(in_memory.runs, 0u);
  const SortRun external =
      sort_records(scratch.path(), kMixedKeys, records, SortLimits{c.memory_bytes, c.merge_order});
  EXPECT_GT(external.runs, 1u) << c.what;
  EXPECT_EQ(external.passes > 0, c.expect_passes) << c.what;
  EXPECT_TRUE(in_order(kMixedKeys, external.sorted)) << c.what;
  // Both orders must hold under the keys, and they may differ only among tied records.
  EXPECT_EQ(canonical(kMixedKeys, external.sorted), canonical(kMixedKeys, in_memory.sorted))
      << c.what;
  // Checked after both engines are gone, so no run or merge file is left from either sort.
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path())) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Limits, ExternalSort,
    ::testing::Values(ExternalCase{"runs merged at once", 4096, 64, 3000, false},
                      ExternalCase{"merge passes through ZZ98 and ZZ99", 1024, 2, 3000, true},
                      ExternalCase{"two records a run", 1, 3, 50, true}));

TEST(SortEngine, ManyRecordsOnOneKeyOfEveryTypeAndDirection) {
  // Past a few thousand records the gathered records are ordered by their
  // prefixes (a radix sort): the order must be the comparison's.
  ScratchFolder scratch("sort");
  std::mt19937 random(11);
  Records records;
  for (int n = 0; n < 5000; ++n) {
    // Every 97th record is null and the rest are random 32-bit words; the second word n makes
    // every record different, so canonical gives one fixed order.
    const Word word = n % 97 == 0 ? kNull : static_cast<Word>(random());
    records.push_back({word, n});
  }
  for (const Word type : {kSortKeyInteger, kSortKeyReal, kSortKeyText}) {
    for (const bool ascending : {true, false}) {
      const std::vector<SortKey> keys{{1, ascending, type, true}};
      // The same folder serves all six sorts, one for each type and direction.
      const SortRun run = sort_records(scratch.path(), keys, records);
      EXPECT_TRUE(in_order(keys, run.sorted)) << type << ascending;
      // The output is compared with the input itself, so it must hold exactly the records given.
      EXPECT_EQ(canonical(keys, run.sorted), canonical(keys, records)) << type << ascending;
    }
  }
}

TEST(SortEngine, FilesExistWhileTheSortRunsAndGoWhenItEnds) {
  ScratchFolder scratch("sort");
  SortEngine engine;
  ASSERT_EQ(engine.open(scratch.path(), kMixedKeys, SortLimits{512, 2}), 0);
  // The sort file exists as soon as open returns, before any record is added.
  EXPECT_TRUE(scratch.exists("SORTFIL.DAT"));
  for (const auto& record : random_records(400, 3)) ASSERT_TRUE(engine.add(record));
  ASSERT_TRUE(engine.finish());
  // With a 512-byte limit and merge order 2, the 400 records need more than one merge pass, and
  // both ZZ98 and ZZ99 are in use by then.
  EXPECT_GT(engine.merge_passes(), 1);
  EXPECT_TRUE(scratch.exists("ZZ98"));
  EXPECT_TRUE(scratch.exists("ZZ99"));
  std::span<const Word> record;
  ASSERT_EQ(engine.next(record), SortEngine::Next::kRecord);
  // discard after a single record must remove every file the sort made, not only the ones an end
  // of the records would.
  engine.discard();  // stopped early
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

TEST(SortEngine, AFullDiskFailsTheSortAndLeavesNoFiles) {
  ScratchFolder scratch("sort");
  // Capacity 0 fails at the first write, and the larger ones fail later during the runs or the
  // merge; each must still fail the sort.
  for (const std::int64_t capacity : {0, 3000, 20000}) {
    SortEngine engine;
    SortLimits limits{1024, 2};
    limits.write_capacity_bytes = capacity;
    ASSERT_EQ(engine.open(scratch.path(), kMixedKeys, limits), 0);
    bool ok = true;
    // Once ok is false, && stops calling add, so nothing is added to an engine that has already
    // failed.
    for (const auto& record : random_records(2000, 5)) ok = ok && engine.add(record);
    ok = ok && engine.finish();
    EXPECT_FALSE(ok) << capacity;
    engine.discard();
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path())) << capacity;
  }
}

TEST(SortEngine, RunsCutShortOnDiskAreAReadFault) {
  ScratchFolder scratch("sort");
  SortEngine engine;
  // Runs larger than the buffers they are read through, so that the merge
  // reads the SortFile as it delivers.
  ASSERT_EQ(engine.open(scratch.path(), kMixedKeys, SortLimits{65536, 64}), 0);
  for (const auto& record : random_records(6000, 9)) ASSERT_TRUE(engine.add(record));
  ASSERT_TRUE(engine.finish());
  ASSERT_GT(engine.runs_written(), 1u);
  // No merge passes means the runs are merged straight out of SORTFIL.DAT while next delivers, so
  // cutting that file is seen by next.
  ASSERT_EQ(engine.merge_passes(), 0);
  const auto path = scratch.path() / "SORTFIL.DAT";
  // Halving the file cuts off part of the runs, so next must end with kFault before all 6000
  // records are out, not end as if the records were done.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
  std::span<const Word> record;
  SortEngine::Next next = SortEngine::Next::kRecord;
  int delivered = 0;
  while ((next = engine.next(record)) == SortEngine::Next::kRecord) ++delivered;
  EXPECT_EQ(next, SortEngine::Next::kFault);
  EXPECT_LT(delivered, 6000);
  engine.discard();
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

TEST(SortEngine, ASortFileThatCannotBeMadeIsReportedAndLeftAlone) {
  ScratchFolder scratch("sort");
  // A folder where SORTFIL.DAT belongs makes the sort file impossible to create.
  std::filesystem::create_directory(scratch.path() / "SORTFIL.DAT");
  {
    SortEngine engine;
    EXPECT_NE(engine.open(scratch.path(), kMixedKeys, {}), 0);
  }
  EXPECT_TRUE(std::filesystem::is_directory(scratch.path() / "SORTFIL.DAT"));
}

TEST(SortEngine, NoRecordsEndAtOnce) {
  ScratchFolder scratch("sort");
  // With no records, finish and next must end at once; sort_records's size check then expects zero
  // records.
  const SortRun run = sort_records(scratch.path(), kMixedKeys, {});
  EXPECT_TRUE(run.sorted.empty());
}

}  // namespace
}  // namespace zel
