#include "storage/row_storage.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "context.h"
#include "storage/block_buffer.h"
#include "storage/database_files.h"
#include "storage/key_index.h"
#include "storage/record_io.h"
#include "support/scratch_folder.h"

namespace zel {
namespace {

namespace fs = std::filesystem;

const Name8 kDataFileName = make_name8("ROWS2");

using testing_support::ScratchFolder;

// A context whose DataFile is connected as a freshly opened database leaves
// it: record 1 written, held by slot 1, rows appended from word 20.
std::unique_ptr<Context> context_with_new_data_file(const fs::path& folder) {
  auto ctx = std::make_unique<Context>(std::make_unique<StringConsole>(""), folder);
  Word ios = 0;
  RIOOPN(ctx->storage, ctx->platform, kDataFileName, kDataUnit, kWordsPerRecord, ios);
  EXPECT_EQ(ios, 0);
  BLKDEF(ctx->storage, 1, kWordsPerRecord, 1);
  RIOOUT(ctx->storage, kDataUnit, 1, block_words(ctx->storage, 1), kWordsPerRecord, ios);
  EXPECT_EQ(ios, 0);
  ctx->storage.data_file.fill_record = 1;
  ctx->storage.data_file.next_free_word = 20;
  ctx->storage.data_file.slot_record = {1, 0, 0};
  return ctx;
}

// Writes back the changed slots and reconnects the DataFile in a new context,
// as closing and reopening the database does.
std::unique_ptr<Context> reopen(std::unique_ptr<Context> ctx, const fs::path& folder) {
  const DataFileState kept = ctx->storage.data_file;
  BLKCLN(ctx->storage);
  EXPECT_EQ(ctx->storage.status, 0);
  RIOCLS(ctx->storage, kDataUnit);
  ctx.reset();
  auto fresh = std::make_unique<Context>(std::make_unique<StringConsole>(""), folder);
  Word ios = 0;
  RIOOPN(fresh->storage, fresh->platform, kDataFileName, kDataUnit, kWordsPerRecord, ios);
  EXPECT_EQ(ios, 0);
  fresh->storage.data_file.fill_record = kept.fill_record;
  fresh->storage.data_file.next_free_word = kept.next_free_word;
  return fresh;
}

std::vector<Word> row_of(Word first, Word length) {
  std::vector<Word> row(static_cast<std::size_t>(length));
  for (Word i = 0; i < length; ++i) row[static_cast<std::size_t>(i)] = first + i;
  return row;
}

// Appends ROW behind LAST (the relation's last RowId) and returns its RowId.
Word add_row(Context& ctx, Word& last, const std::vector<Word>& row) {
  ADDDAT(ctx.storage, 1, last, row, static_cast<Word>(row.size()));
  return last;
}

struct WalkedRow {
  Word id;
  std::vector<Word> data;
  bool operator==(const WalkedRow&) const = default;
};

// Walks a relation's chain as the row search does: keep the next RowId,
// note the current one before each GETDAT, stop on 0, negative or LO 0.
std::vector<WalkedRow> walk(Context& ctx, Word first) {
  std::vector<WalkedRow> rows;
  Word id = first;
  while (id > 0 && id % kPackedPairRadix != 0) {
    ctx.storage.scan.current_row_id = id;
    Word kq = 0, length = 0;
    GETDAT(ctx.storage, 1, id, kq, length);
    if (id < 0) break;
    const std::span<const Word> words = row_words(ctx.storage, kq, length);
    rows.push_back({ctx.storage.scan.current_row_id, {words.begin(), words.end()}});
    if (rows.size() > 100000) break;  // a broken chain must not hang the test
  }
  return rows;
}

// The word at WORD of record RECORD, as the slots or the file hold it.
Word stored_word(Context& ctx, Word record, Word word) {
  for (int slot = 1; slot <= 3; ++slot) {
    if (ctx.storage.data_file.slot_record[slot - 1] == record)
      return block_words(ctx.storage, slot)[word - 1];
  }
  std::vector<Word> buffer(kWordsPerRecord);
  Word ios = 0;
  RIOIN(ctx.storage, kDataUnit, record, buffer, kWordsPerRecord, ios);
  EXPECT_EQ(ios, 0);
  return buffer[static_cast<std::size_t>(word - 1)];
}

TEST(RowStorage, RowIdsFollowTheFillRecordAndANewRecordStartsAtWordOne) {
  ScratchFolder folder;
  auto ctx = context_with_new_data_file(folder.path());
  Word last = 0;
  EXPECT_EQ(add_row(*ctx, last, row_of(100, 3)), kFirstRowId);
  EXPECT_EQ(add_row(*ctx, last, row_of(200, 3)), 2500001);
  // 30 + 992 + 1 = 1023: the row ends on word 1023 of record 1.
  EXPECT_EQ(add_row(*ctx, last, row_of(300, 992)), 3000001);
  EXPECT_EQ(ctx->storage.data_file.next_free_word, 1024);
  // Two words (link and length) no longer fit: record 2 is started and exists
  // on disk at once.
  EXPECT_EQ(add_row(*ctx, last, row_of(400, 0)), 100002);
  EXPECT_EQ(fs::file_size(folder.path() / "ROWS2"), 2u * kWordsPerRecord * 4);
  EXPECT_EQ(add_row(*ctx, last, row_of(500, 1020)), 300002);
  EXPECT_EQ(add_row(*ctx, last, row_of(600, 1)), 100003);
  EXPECT_EQ(ctx->storage.data_file.fill_record, 3);
  EXPECT_EQ(ctx->storage.data_file.next_free_word, 4);
  EXPECT_EQ(ctx->storage.db.changed, 1);
  EXPECT_EQ(ctx->storage.status, 0);

  const std::vector<WalkedRow> expected{{2000001, row_of(100, 3)},   {2500001, row_of(200, 3)},
                                        {3000001, row_of(300, 992)}, {100002, {}},
                                        {300002, row_of(500, 1020)}, {100003, row_of(600, 1)}};
  EXPECT_EQ(walk(*ctx, kFirstRowId), expected);
  // Links as stored: each row names the next, the last holds 0.
  EXPECT_EQ(stored_word(*ctx, 1, 20), 2500001);
  EXPECT_EQ(stored_word(*ctx, 1, 21), 3);
  EXPECT_EQ(stored_word(*ctx, 2, 3), 100003);
  EXPECT_EQ(stored_word(*ctx, 3, 1), 0);

  ctx = reopen(std::move(ctx), folder.path());
  EXPECT_EQ(walk(*ctx, kFirstRowId), expected);
}

TEST(RowStorage, DeletedRowsArePassedOverWhereverTheyStand) {
  ScratchFolder folder;
  auto ctx = context_with_new_data_file(folder.path());
  Word last = 0;
  std::vector<Word> ids;
  for (Word r = 1; r <= 6; ++r) ids.push_back(add_row(*ctx, last, row_of(r * 10, 2)));

  DELDAT(ctx->storage, 1, ids[0]);  // first
  DELDAT(ctx->storage, 1, ids[2]);  // middle, two in a row
  DELDAT(ctx->storage, 1, ids[3]);
  DELDAT(ctx->storage, 1, ids[5]);  // last
  EXPECT_EQ(stored_word(*ctx, 1, 20), -ids[1]);
  EXPECT_EQ(stored_word(*ctx, 1, 5 * 4 + 20), kDeletedLastRowLink);
  EXPECT_EQ(ctx->storage.status, 0);

  // The current RowId of the scan names the row actually returned.
  const std::vector<WalkedRow> live{{ids[1], row_of(20, 2)}, {ids[4], row_of(50, 2)}};
  EXPECT_EQ(walk(*ctx, ids[0]), live);

  // Reading from a deleted last row returns a negative ID: nothing live is left.
  Word id = ids[5], kq = 0, length = 0;
  GETDAT(ctx->storage, 1, id, kq, length);
  EXPECT_EQ(id, kDeletedLastRowLink);

  // Deleting a row twice keeps it deleted.
  DELDAT(ctx->storage, 1, ids[5]);
  DELDAT(ctx->storage, 1, ids[1]);
  DELDAT(ctx->storage, 1, ids[1]);
  EXPECT_EQ(stored_word(*ctx, 1, 5 * 4 + 20), kDeletedLastRowLink);
  EXPECT_EQ(walk(*ctx, ids[0]), (std::vector<WalkedRow>{{ids[4], row_of(50, 2)}}));

  ctx = reopen(std::move(ctx), folder.path());
  EXPECT_EQ(walk(*ctx, ids[0]), (std::vector<WalkedRow>{{ids[4], row_of(50, 2)}}));
}

TEST(RowStorage, AddingBehindADeletedTailKeepsItDeletedAndReachesTheNewRow) {
  ScratchFolder folder;
  auto ctx = context_with_new_data_file(folder.path());
  Word last = 0;
  const Word first = add_row(*ctx, last, row_of(1, 4));
  const Word tail = add_row(*ctx, last, row_of(2, 4));
  DELDAT(ctx->storage, 1, tail);
  const Word added = add_row(*ctx, last, row_of(3, 4));
  EXPECT_EQ(stored_word(*ctx, 1, tail / kPackedPairRadix), -added);
  EXPECT_EQ(walk(*ctx, first),
            (std::vector<WalkedRow>{{first, row_of(1, 4)}, {added, row_of(3, 4)}}));
}

TEST(RowStorage, PutdatReplacesOnlyARowOfTheSameLength) {
  ScratchFolder folder;
  auto ctx = context_with_new_data_file(folder.path());
  Word last = 0;
  const Word first = add_row(*ctx, last, row_of(1, 5));
  const Word second = add_row(*ctx, last, row_of(9, 2));

  PUTDAT(ctx->storage, 1, first, row_of(70, 5), 5);
  EXPECT_EQ(ctx->storage.status, 0);
  for (Word length : {4, 6}) {
    ctx->storage.status = 0;
    PUTDAT(ctx->storage, 1, first, row_of(500, 6), length);
    EXPECT_EQ(ctx->storage.status, 1002) << length;
  }
  const std::vector<WalkedRow> expected{{first, row_of(70, 5)}, {second, row_of(9, 2)}};
  EXPECT_EQ(walk(*ctx, first), expected);
  ctx->storage.status = 0;
  ctx = reopen(std::move(ctx), folder.path());
  EXPECT_EQ(walk(*ctx, first), expected);
}

TEST(RowStorage, NoRowIsStoredInARecordThatARowIdCannotName) {
  ScratchFolder folder;
  auto ctx = context_with_new_data_file(folder.path());
  // The file has grown to record 99998, nearly full.
  ctx->storage.data_file.fill_record = 99998;
  ctx->storage.data_file.next_free_word = 1000;
  Word last = 0;
  EXPECT_EQ(add_row(*ctx, last, row_of(1, 100)), 199999);
  EXPECT_EQ(add_row(*ctx, last, row_of(2, 900)), 10399999);
  ASSERT_EQ(ctx->storage.status, 0);

  Word id = last;
  ADDDAT(ctx->storage, 1, id, row_of(3, 200), 200);
  EXPECT_EQ(ctx->storage.status, kRecordLimitStatus);
  EXPECT_EQ(id, last);
  EXPECT_EQ(ctx->storage.data_file.fill_record, 99999);
  EXPECT_EQ(ctx->storage.data_file.next_free_word, 1005);
  EXPECT_EQ(stored_word(*ctx, 99999, 103), 0);  // the tail was not relinked

  // A row that still fits in record 99999 is stored.
  ctx->storage.status = 0;
  EXPECT_EQ(add_row(*ctx, last, row_of(4, 10)), 100599999);
  EXPECT_EQ(walk(*ctx, 199999),
            (std::vector<WalkedRow>{
                {199999, row_of(1, 100)}, {10399999, row_of(2, 900)}, {100599999, row_of(4, 10)}}));
}

TEST(RowStorage, RowIdsAndLengthsThatNameNoRowAreRefused) {
  ScratchFolder folder;
  auto ctx = context_with_new_data_file(folder.path());
  Word last = 0;
  const Word first = add_row(*ctx, last, row_of(1, 3));
  const DataFileState before = ctx->storage.data_file;

  struct Case {
    const char* what;
    Word tail;
    Word length;
    std::size_t data_words;
  };
  for (const Case c :
       {Case{"negative length", first, -1, 5}, Case{"too long", first, 1023, 1023},
        Case{"data shorter than L", first, 6, 5}, Case{"tail beyond the file", 2000005, 1, 1},
        Case{"tail word beyond the record", 102500001, 1, 1}}) {
    ctx->storage.status = 0;
    Word id = c.tail;
    ADDDAT(ctx->storage, 1, id, std::vector<Word>(c.data_words, 7), c.length);
    EXPECT_EQ(ctx->storage.status, 1002) << c.what;
    EXPECT_EQ(id, c.tail) << c.what;
    EXPECT_EQ(ctx->storage.data_file.next_free_word, before.next_free_word) << c.what;
  }

  // GETDAT of an ID that names no row reads nothing.
  for (Word bad : {Word{0}, Word{2000002}, Word{102400001}, Word{-2000001}, Word{2000000}}) {
    Word id = bad, kq = 0, length = 99;
    GETDAT(ctx->storage, 1, id, kq, length);
    EXPECT_EQ(id, 0) << bad;
    EXPECT_EQ(length, 0) << bad;
    EXPECT_GE(kq, 1) << bad;
  }
  ctx->storage.status = 0;
  DELDAT(ctx->storage, 1, 2000009);
  PUTDAT(ctx->storage, 1, 0, row_of(1, 3), 3);
  EXPECT_EQ(ctx->storage.status, 1002);
  EXPECT_EQ(walk(*ctx, first), (std::vector<WalkedRow>{{first, row_of(1, 3)}}));
}

TEST(RowStorage, DamagedLinksAndLengthsStayInsideTheRecord) {
  ScratchFolder folder;
  auto ctx = context_with_new_data_file(folder.path());
  Word last = 0;
  const Word first = add_row(*ctx, last, row_of(1, 3));
  const Word second = add_row(*ctx, last, row_of(2, 3));
  const Word third = add_row(*ctx, last, row_of(3, 3));
  std::span<Word> record = block_words(ctx->storage, 1);

  // A live row linking back to itself ends the walk instead of looping.
  record[24] = second;
  EXPECT_EQ(walk(*ctx, first),
            (std::vector<WalkedRow>{{first, row_of(1, 3)}, {second, row_of(2, 3)}}));
  // A deleted row linking backwards leaves nothing live.
  record[24] = -first;
  EXPECT_EQ(walk(*ctx, second), std::vector<WalkedRow>{});
  // A deleted row linking beyond the file leaves nothing live.
  record[24] = -2000077;
  EXPECT_EQ(walk(*ctx, second), std::vector<WalkedRow>{});
  // A deleted row's link holding the most negative word, which has no
  // negation, ends the walk.
  record[24] = std::numeric_limits<Word>::min();
  EXPECT_EQ(walk(*ctx, second), std::vector<WalkedRow>{});
  record[24] = third;

  // A stored length running past the record is cut at the record's end.
  record[30] = 5000;
  Word id = third, kq = 0, length = 0;
  GETDAT(ctx->storage, 1, id, kq, length);
  EXPECT_EQ(kq + length - 1, BLKLOC(ctx->storage, 1) - 1 + kWordsPerRecord);
  // PUTDAT cannot write past it either.
  ctx->storage.status = 0;
  PUTDAT(ctx->storage, 1, third, std::vector<Word>(5000, 1), 5000);
  EXPECT_EQ(ctx->storage.status, 1002);
  record[30] = -4;
  id = third;
  GETDAT(ctx->storage, 1, id, kq, length);
  EXPECT_EQ(length, 0);

  // A fill word that cannot be right sends the next row to a fresh record.
  ctx->storage.data_file.next_free_word = 3;
  EXPECT_EQ(add_row(*ctx, last, row_of(4, 3)), 100002);
}

// Whether the words KQ .. KQ+L-1 lie inside the block of one record slot.
bool inside_one_slot(Context& ctx, Word kq, Word length) {
  for (int slot = 1; slot <= 3; ++slot) {
    const Word start = ctx.storage.block_directory.start[slot - 1];
    if (start != 0 && kq >= start && kq + length <= start + block_size(ctx.storage, slot))
      return true;
  }
  return false;
}

TEST(RowStorage, WalksOverRecordsOfRandomWordsEndAndStayInBounds) {
  // Three records of random words, some of them near-plausible RowIds and
  // lengths; every walk must end and every KQ, L must stay in the slot.
  ScratchFolder folder;
  auto ctx = context_with_new_data_file(folder.path());
  std::mt19937 random(20261212);
  std::uniform_int_distribution<int> pick(0, 5);
  const auto random_word = [&]() -> Word {
    switch (pick(random)) {
      case 0:
        return static_cast<Word>(random());
      case 1:
        return -static_cast<Word>(random() % 1025 * 100000 + random() % 4);
      case 2:
        return static_cast<Word>(random() % 1025 * 100000 + random() % 4);
      case 3:
        return static_cast<Word>(random() % 1200);
      case 4:
        return kDeletedLastRowLink;
      default:
        return 0;
    }
  };
  for (Word record = 1; record <= 3; ++record) {
    std::vector<Word> words(kWordsPerRecord);
    for (Word& w : words) w = random_word();
    Word ios = 0;
    RIOOUT(ctx->storage, kDataUnit, record, words, kWordsPerRecord, ios);
    ASSERT_EQ(ios, 0);
  }
  ctx->storage.data_file.slot_record = {0, 0, 0};
  ctx->storage.data_file.fill_record = 3;
  ctx->storage.data_file.next_free_word = 1000;
  for (Word record = 1; record <= 3; ++record) {
    for (Word word = 1; word <= kWordsPerRecord; ++word) {
      Word id = word * kPackedPairRadix + record;
      for (int step = 0; id > 0 && step < 5000; ++step) {
        Word kq = 0, length = 0;
        GETDAT(ctx->storage, 1 + word % 3, id, kq, length);
        ASSERT_GE(kq, 1);
        ASSERT_GE(length, 0);
        if (length > 0) {
          ASSERT_TRUE(inside_one_slot(*ctx, kq, length)) << kq << " " << length;
        }
        ASSERT_LT(step, 4000) << "walk from word " << word << " of record " << record;
      }
    }
  }
  // The other routines take the same random ids without harm.
  for (int round = 0; round < 2000; ++round) {
    const Word id = random_word();
    const std::vector<Word> data(1100, 5);
    PUTDAT(ctx->storage, 1, id, data, static_cast<Word>(random() % 1100));
    DELDAT(ctx->storage, 2, id);
    Word tail = id;
    ADDDAT(ctx->storage, 3, tail, data, static_cast<Word>(random() % 1100));
  }
}

TEST(RowStorage, SlotsAreSharedAndEvictedRecordsWrittenFirst) {
  ScratchFolder folder;
  auto ctx = context_with_new_data_file(folder.path());
  // Relation A fills record 1 and spills into record 2, relation B goes on in
  // record 2 and 3, all through slot 1.
  Word last_a = 0, last_b = 0;
  const Word first_a = add_row(*ctx, last_a, row_of(1, 900));
  add_row(*ctx, last_a, row_of(2, 900));
  const Word first_b = add_row(*ctx, last_b, row_of(3, 900));
  add_row(*ctx, last_a, row_of(4, 900));

  // Reading A through slot 2 while B is appended through slot 1.
  Word next_a = first_a, kq = 0, length = 0;
  GETDAT(ctx->storage, 2, next_a, kq, length);
  add_row(*ctx, last_b, row_of(5, 900));
  GETDAT(ctx->storage, 2, next_a, kq, length);
  EXPECT_EQ(row_words(ctx->storage, kq, length)[0], 2);
  EXPECT_EQ(ctx->storage.status, 0);

  ctx = reopen(std::move(ctx), folder.path());
  EXPECT_EQ(walk(*ctx, first_a).size(), 3u);
  EXPECT_EQ(walk(*ctx, first_b).size(), 2u);
  EXPECT_EQ(walk(*ctx, first_b)[1].data, row_of(5, 900));
}

TEST(RowStorage, IoFailuresAreStatusesAndLoseNothingInMemory) {
  ScratchFolder folder;
  auto ctx = context_with_new_data_file(folder.path());
  Word last = 0;
  const Word first = add_row(*ctx, last, row_of(1, 1000));
  DirectUnit* unit = ctx->storage.direct_units.find(kDataUnit);
  ASSERT_NE(unit, nullptr);

  // The changed record 1 cannot be written when slot 1 is needed for record 2.
  unit->faults.failing_writes = 1;
  Word id = last;
  ADDDAT(ctx->storage, 1, id, row_of(2, 1000), 1000);
  EXPECT_GT(ctx->storage.status, 2200);
  EXPECT_EQ(id, last);
  EXPECT_EQ(ctx->storage.data_file.slot_record[0], 1);
  EXPECT_EQ(ctx->storage.data_file.slot_changed[0], 1);

  // Once the disk works again the same append goes through.
  ctx->storage.status = 0;
  const Word second = add_row(*ctx, last, row_of(2, 1000));
  EXPECT_EQ(ctx->storage.status, 0);

  // A failed read is a status and an ended walk.
  ctx = reopen(std::move(ctx), folder.path());
  ctx->storage.direct_units.find(kDataUnit)->faults.failing_reads = 1;
  EXPECT_EQ(walk(*ctx, first), std::vector<WalkedRow>{});
  EXPECT_GT(ctx->storage.status, 2200);
  EXPECT_EQ(walk(*ctx, first),
            (std::vector<WalkedRow>{{first, row_of(1, 1000)}, {second, row_of(2, 1000)}}));
}

TEST(RowStorage, AppendingAcrossRecordsReadsNothingBackAndWritesEachRecordTwice) {
  ScratchFolder folder;
  auto ctx = context_with_new_data_file(folder.path());
  DirectUnit* unit = ctx->storage.direct_units.find(kDataUnit);
  ASSERT_NE(unit, nullptr);
  // Any read would fail: a load that crosses record boundaries needs none.
  unit->faults.failing_reads = 1000;
  Word last = 0;
  std::vector<WalkedRow> added;
  for (Word k = 0; k < 40; ++k) {
    const std::vector<Word> row = row_of(1000 * k, 300 + k);
    added.push_back({add_row(*ctx, last, row), row});
    ASSERT_EQ(ctx->storage.status, 0) << "row " << k;
  }
  EXPECT_GE(ctx->storage.data_file.fill_record, 12);
  // Record 1 was written when the file was made. Each later record is
  // written when it is created, and its predecessor once more, finished,
  // with its tail's link; the last record stays in its slot.
  const Word records = ctx->storage.data_file.fill_record;
  EXPECT_EQ(ctx->storage.unit_write_count.count[kDataUnit - kFirstDirectUnit],
            1 + 2 * (records - 1));
  unit->faults.failing_reads = 0;
  EXPECT_EQ(walk(*ctx, added.front().id), added);
  ctx = reopen(std::move(ctx), folder.path());
  EXPECT_EQ(walk(*ctx, added.front().id), added);
}

TEST(RowStorage, AFailureLinkingTheTailIsThatStepsCodeAndLeavesTheNewRowUnreachable) {
  ScratchFolder folder;
  auto ctx = context_with_new_data_file(folder.path());
  Word last = 0;
  const Word first = add_row(*ctx, last, row_of(1, 1000));
  // The next row starts record 2, which is created (one write); the write of
  // record 1 with the tail's link is the step that fails.
  DirectUnit* unit = ctx->storage.direct_units.find(kDataUnit);
  unit->faults.writes_before_failing = 1;
  unit->faults.failing_writes = 1;
  ctx->storage.status = kStatusCatalogIo + 5;
  Word id = last;
  ADDDAT(ctx->storage, 1, id, row_of(2, 1000), 1000);
  EXPECT_EQ(ctx->storage.status, kStatusDataIo + EIO);
  EXPECT_EQ(id, last);
  EXPECT_EQ(ctx->storage.data_file.fill_record, 2);
  ctx->storage.status = 0;
  EXPECT_EQ(walk(*ctx, first), (std::vector<WalkedRow>{{first, row_of(1, 1000)}}));
  EXPECT_EQ(ctx->storage.status, 0);
}

TEST(RowStorage, ASlotTheBlockBufferCannotHoldIsReportedOverAnEarlierCode) {
  ScratchFolder folder;
  auto ctx = context_with_new_data_file(folder.path());
  Word last = 0;
  const Word first = add_row(*ctx, last, row_of(1, 3));
  BLKCLN(ctx->storage);
  ASSERT_EQ(ctx->storage.status, 0);
  const std::vector<Word> row = row_of(7, 3);
  struct Case {
    const char* routine;
    std::function<void(Word&)> call;
  };
  const Case cases[] = {
      {"GETDAT",
       [&](Word& id) {
         Word kq = 0, length = 0;
         GETDAT(ctx->storage, 1, id, kq, length);
         EXPECT_LT(id, 0);
       }},
      {"PUTDAT", [&](Word& id) { PUTDAT(ctx->storage, 1, id, row, 3); }},
      {"DELDAT", [&](Word& id) { DELDAT(ctx->storage, 1, id); }},
      {"ADDDAT", [&](Word& id) { ADDDAT(ctx->storage, 1, id, row, 3); }},
  };
  for (const Case& c : cases) {
    // Block 4 takes all the pool leaves: slot 1 cannot be sized to a record.
    BLKDEF(ctx->storage, 4, 1, kBlockBufferWords - 1);
    ASSERT_EQ(ctx->storage.status, 0);
    ctx->storage.status = kStatusDataIo + 5;
    Word id = first;
    c.call(id);
    EXPECT_EQ(ctx->storage.status, 1001) << c.routine;
    BLKCLR(ctx->storage, 4);
    ctx->storage.status = 0;
  }
  EXPECT_EQ(walk(*ctx, first), (std::vector<WalkedRow>{{first, row_of(1, 3)}}));
}

TEST(RowStorage, PtrsFindsTheNextEntryWithBothPairWords) {
  // Entries of 7 words; words 3 and 4 must both be non-zero.
  const std::vector<Word> table{0, 0, 5, 0, 0, 0,       0,   // 1: word 4 zero
                                0, 0, 7, 8, 0, 1200345, 9,   // 2
                                0, 0, 0, 3, 0, 0,       0,   // 3: word 3 zero
                                0, 0, 1, 2, 0, 45,      6};  // 4
  Word v3 = 0, v4 = 0, v6 = -1, v7 = 0, entry = 1;
  PTRS(v3, v4, entry, 4, table, v6, v7);
  EXPECT_EQ((std::vector<Word>{v3, v4, v6, v7, entry}), (std::vector<Word>{7, 8, 345, 9, 3}));
  PTRS(v3, v4, entry, 4, table, v6, v7);
  EXPECT_EQ((std::vector<Word>{v3, v4, v6, v7, entry}), (std::vector<Word>{1, 2, 45, 6, 5}));
  PTRS(v3, v4, entry, 4, table, v6, v7);
  EXPECT_EQ(entry, 0);
  EXPECT_EQ(v6, 0);
  // N beyond the table examines only the entries there are.
  entry = 3;
  PTRS(v3, v4, entry, 50, std::span<const Word>(table).first(21), v6, v7);
  EXPECT_EQ(entry, 0);
}

}  // namespace
}  // namespace zel

namespace zel {
namespace {

// A database opened through the file set as DEFINE leaves it: the files
// exist and the database is open.
std::unique_ptr<Context> open_database(const fs::path& folder, const char* name, Word expected) {
  auto ctx = std::make_unique<Context>(std::make_unique<StringConsole>(""), folder);
  ctx->platform.fixed_now = DateTime{2026, 12, 12, 10, 30, 0};
  ZLOPEN(ctx->storage, ctx->platform, make_name8(name));
  EXPECT_EQ(ctx->storage.status, expected);
  ctx->storage.db.open = 1;
  ctx->storage.status = 0;
  return ctx;
}

TEST(RowStorage, RowsAndKeyNodesSurviveClosingAndReopeningTheDatabase) {
  ScratchFolder folder;
  auto ctx = open_database(folder.path(), "TRIP", 15);
  // Two relations interleaved over records 1 and 2: A's rows take 302
  // words, B's 3.
  Word last_a = 0, last_b = 0, root = 0;
  std::vector<Word> ids_a, ids_b;
  for (Word r = 0; r < 5; ++r) {
    ids_a.push_back(add_row(*ctx, last_a, row_of(r * 1000, 300)));
    ids_b.push_back(add_row(*ctx, last_b, row_of(r, 1)));
  }
  EXPECT_EQ(ids_a, (std::vector<Word>{2000001, 32500001, 63000001, 100002, 30600002}));
  EXPECT_EQ(ids_b[0], 32200001);
  DELDAT(ctx->storage, 1, ids_a[2]);
  DELDAT(ctx->storage, 1, ids_a[4]);
  PUTDAT(ctx->storage, 1, ids_a[0], row_of(7, 300), 300);
  BTINIT(ctx->storage, root);
  Word kq = 0;
  BTGET(ctx->storage, root, kq);
  key_entry(ctx->storage, kq, 1)[0] = 42;
  key_entry(ctx->storage, kq, 2)[0] = kKeyEndWord;
  BTPUT(ctx->storage, root);
  ASSERT_EQ(ctx->storage.status, 0);
  const DataFileState before = ctx->storage.data_file;
  ZLCLOS(ctx->storage, ctx->platform);
  ASSERT_EQ(ctx->storage.status, 0);
  ctx.reset();

  ctx = open_database(folder.path(), "TRIP", 0);
  EXPECT_EQ(ctx->storage.data_file.fill_record, before.fill_record);
  EXPECT_EQ(ctx->storage.data_file.next_free_word, before.next_free_word);
  EXPECT_EQ(walk(*ctx, ids_a[0]), (std::vector<WalkedRow>{{ids_a[0], row_of(7, 300)},
                                                          {ids_a[1], row_of(1000, 300)},
                                                          {ids_a[3], row_of(3000, 300)}}));
  EXPECT_EQ(walk(*ctx, ids_b[0]).size(), 5u);
  BTGET(ctx->storage, root, kq);
  EXPECT_EQ(key_entry(ctx->storage, kq, 1)[0], 42);
  EXPECT_EQ(key_entry(ctx->storage, kq, 2)[0], kKeyEndWord);
  EXPECT_EQ(ctx->storage.key_file.next_node, root + 1);

  // Appending after the reopen goes on where the file left off.
  EXPECT_EQ(add_row(*ctx, last_a, row_of(9, 300)), 61100002);
}

}  // namespace
}  // namespace zel
