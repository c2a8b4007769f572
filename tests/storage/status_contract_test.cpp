// What the storage routines leave in the sticky StorageStatus word: a
// routine that succeeds leaves an earlier code where its contract says so
// (and only the open, close and access routines put 0 there), and a routine
// that goes on after a failed step reports the last step that failed, not
// the success of the steps after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "storage/attribute_table.h"
#include "storage/block_buffer.h"
#include "storage/database_files.h"
#include "storage/key_index.h"
#include "storage/record_io.h"
#include "storage/relation_table.h"
#include "storage/row_storage.h"
#include "storage/storage_result.h"
#include "support/scratch_folder.h"

namespace zel {
namespace {

using testing_support::file_word;
using testing_support::make_context;
using testing_support::ScratchFolder;
using Bytes = std::vector<unsigned char>;

// A code no storage routine produces, left in the word before each call.
constexpr Word kEarlierCode = 4711;

// Which value the word must hold after a successful call: the earlier code left untouched, or 0
// written by the routine.
enum class Leaves { kEarlierCode, kZero };

TEST(StatusContract, ASuccessLeavesAnEarlierCodeUnlessTheRoutineAlwaysSetsTheWord) {
  ScratchFolder folder;
  auto ctx = make_context(folder);
  StorageState& storage = ctx->storage;
  ZLOPEN(storage, ctx->platform, make_name8("STICKY"));
  // The scratch folder starts without a STICKY database, so this first open must report a new
  // database rather than 0.
  ASSERT_EQ(storage.status, kStatusNewDatabase);
  // The flags are set by hand so that the routines that follow work on a database marked open and
  // changed.
  storage.db.open = 1;
  storage.db.changed = 1;

  // row_id and root are shared by the cases. ADDDAT fills row_id for GETDAT, PUTDAT and DELDAT,
  // and BTINIT fills root for BTGET and BTPUT, so the cases must run in this order.
  Word row_id = 0;
  Word root = 0;
  const std::vector<Word> row{1, 2, 3};
  struct Case {
    const char* routine;
    std::function<void()> call;
    Leaves leaves;
  };
  // Later cases depend on earlier ones. Block 5 from BLKDEF is resized by BLKCHG and found by
  // BLKLOC. Relation R1 from RELADD is then looked up by LOCREL, ATTNEW, LOCATT and LOCPRM.
  // Reordering the list breaks these lookups.
  const std::vector<Case> cases = {
      {"BLKDEF", [&] { BLKDEF(storage, 5, 10, 10); }, Leaves::kEarlierCode},
      {"BLKCHG", [&] { BLKCHG(storage, 5, 10, 20); }, Leaves::kEarlierCode},
      {"BLKLOC", [&] { EXPECT_GT(BLKLOC(storage, 5), 0); }, Leaves::kEarlierCode},
      {"RELADD",
       [&] {
         storage.current_relation = CurrentRelation{};
         storage.current_relation.name = make_name8("R1");
         storage.current_relation.row_length = 3;
         RELADD(storage);
       },
       Leaves::kEarlierCode},
      {"RELPAG",
       [&] {
         Word slot = kFirstRelationSlot;
         RELPAG(storage, slot);
         EXPECT_EQ(slot, 1);
       },
       Leaves::kEarlierCode},
      {"LOCREL", [&] { EXPECT_EQ(LOCREL(storage, make_name8("R1")), 0); }, Leaves::kEarlierCode},
      {"RELGET",
       [&] {
         // This local status starts at 1, so the expected 0 shows that RELGET wrote its own result
         // here without touching the sticky word.
         Word status = 1;
         RELGET(storage, status);
         EXPECT_EQ(status, 0);
       },
       Leaves::kEarlierCode},
      {"RELPUT", [&] { RELPUT(storage); }, Leaves::kEarlierCode},
      {"ATTNEW", [&] { ATTNEW(storage, make_name8("R1"), 1); }, Leaves::kEarlierCode},
      {"ATTADD",
       [&] {
         storage.current_attribute = CurrentAttribute{};
         storage.current_attribute.name = make_name8("A");
         storage.current_attribute.relation = make_name8("R1");
         ATTADD(storage);
       },
       Leaves::kEarlierCode},
      {"ATTPAG",
       [&] {
         Word slot = kFirstAttributeSlot;
         ATTPAG(storage, slot);
       },
       Leaves::kEarlierCode},
      {"LOCATT", [&] { EXPECT_EQ(LOCATT(storage, {}, make_name8("R1")), 0); },
       Leaves::kEarlierCode},
      {"ATTGET",
       [&] {
         // As with RELGET, the local status starts at 1, so the expected 0 shows that ATTGET wrote
         // it.
         Word status = 1;
         ATTGET(storage, status);
         EXPECT_EQ(status, 0);
       },
       Leaves::kEarlierCode},
      {"ADDDAT",
       [&] {
         ADDDAT(storage, 1, row_id, row, 3);
         EXPECT_EQ(row_id, kFirstRowId);
       },
       Leaves::kEarlierCode},
      {"GETDAT",
       [&] {
         // id is a copy, so whatever GETDAT does to it leaves row_id intact for PUTDAT and DELDAT.
         // The expected length is 3, the row {1, 2, 3} stored by ADDDAT.
         Word id = row_id, kq = 0, length = 0;
         GETDAT(storage, 2, id, kq, length);
         EXPECT_EQ(length, 3);
       },
       Leaves::kEarlierCode},
      {"PUTDAT", [&] { PUTDAT(storage, 1, row_id, row, 3); }, Leaves::kEarlierCode},
      {"DELDAT", [&] { DELDAT(storage, 1, row_id); }, Leaves::kEarlierCode},
      {"BTINIT",
       [&] {
         // The new root must land at 2 for BTGET and BTPUT to use.
         BTINIT(storage, root);
         EXPECT_EQ(root, 2);
       },
       Leaves::kEarlierCode},
      {"BTGET",
       [&] {
         Word kq = 0;
         BTGET(storage, root, kq);
       },
       Leaves::kEarlierCode},
      {"BTPUT", [&] { BTPUT(storage, root); }, Leaves::kEarlierCode},
      {"BLKCLN", [&] { BLKCLN(storage); }, Leaves::kEarlierCode},
      {"F1CLO", [&] { F1CLO(storage); }, Leaves::kEarlierCode},
      {"F2CLO", [&] { F2CLO(storage); }, Leaves::kEarlierCode},
      {"F3CLO", [&] { F3CLO(storage); }, Leaves::kEarlierCode},
      {"LOCPRM",
       [&] {
         // LOCREL alone leaves the earlier code, so the 0 this case expects can only come from
         // LOCPRM.
         EXPECT_EQ(LOCREL(storage, make_name8("R1")), 0);
         EXPECT_EQ(LOCPRM(storage, make_name8("R1"), 2), 0);
       },
       Leaves::kZero},
      {"ZLCLOS", [&] { ZLCLOS(storage, ctx->platform); }, Leaves::kZero},
      {"ZLOPEN", [&] { ZLOPEN(storage, ctx->platform, make_name8("STICKY")); }, Leaves::kZero},
      {"F2OPN", [&] { F2OPN(storage, ctx->platform, make_name8("STICKY2")); },
       Leaves::kEarlierCode},
      {"F3OPN", [&] { F3OPN(storage, ctx->platform, make_name8("STICKY3")); },
       Leaves::kEarlierCode},
      {"F1OPN", [&] { F1OPN(storage, ctx->platform, make_name8("STICKY1")); }, Leaves::kZero},
      {"ZLDBLK", [&] { ZLDBLK(storage, ctx->platform, make_name8("STICKY")); }, Leaves::kZero},
  };
  // Every case starts from 4711, so a routine that writes nothing to the word leaves exactly that
  // code; the routine name labels any mismatch.
  for (const Case& c : cases) {
    storage.status = kEarlierCode;
    c.call();
    EXPECT_EQ(storage.status, c.leaves == Leaves::kZero ? 0 : kEarlierCode) << c.routine;
  }
  // After the closes and reopenings at the end of the list, the database must still be marked
  // open.
  EXPECT_EQ(storage.db.open, 1);
}

// A database with one relation, written and open again, then marked changed
// so that the next close writes all three files, at a later time of day.
std::unique_ptr<Context> changed_database(const ScratchFolder& folder) {
  // The first writes get the 1986 stamp. The clock moves to 1999 at the end, so a file rewritten
  // by the next close gets a different stamp from one that was not.
  auto ctx = make_context(folder, "1986-03-05 14:07:09");
  ZLOPEN(ctx->storage, ctx->platform, make_name8("STEPS"));
  EXPECT_EQ(ctx->storage.status, kStatusNewDatabase);
  ctx->storage.current_relation = CurrentRelation{};
  ctx->storage.current_relation.name = make_name8("R1");
  RELADD(ctx->storage);
  ctx->storage.db.open = 1;
  ctx->storage.db.changed = 1;
  // The files now exist, so this open must report 0 instead of a new database.
  ZLOPEN(ctx->storage, ctx->platform, make_name8("STEPS"));
  EXPECT_EQ(ctx->storage.status, 0);
  // Changed is set again after the reopen so that the next close has all three files to write.
  ctx->storage.db.changed = 1;
  ctx->platform.fixed_now = parse_date_time("1999-12-31 23:00:00");
  return ctx;
}

// Header word 8 (the second word of the date) of file K of STEPS.
Word stamp_of_file(const ScratchFolder& folder, int k) {
  // The key file, 3, is made of key nodes; files 1 and 2 use the record length. The stamp is word
  // 8 of record 1.
  const int lenw = k == 3 ? kWordsPerKeyNode : kWordsPerRecord;
  return file_word(folder.bytes_of("STEPS" + std::to_string(k)), lenw, 1, 8);
}

TEST(StatusContract, AFailedCloseStepIsReportedWhileTheOtherFilesAreStillWritten) {
  struct Case {
    std::vector<int> failing_units;
    Word status;
  };
  // Each code is the failing unit's base code plus errno EIO; for example, a failing key unit
  // gives kStatusKeyIo + EIO.
  const Case cases[] = {
      {{kCatalogUnit}, kStatusCatalogIo + EIO},
      {{kDataUnit}, kStatusDataIo + EIO},
      {{kKeyUnit}, kStatusKeyIo + EIO},
      // Several failures: the last close step that failed is the one reported.
      {{kCatalogUnit, kKeyUnit}, kStatusKeyIo + EIO},
      {{kDataUnit, kCatalogUnit}, kStatusDataIo + EIO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    ScratchFolder folder;
    auto ctx = changed_database(folder);
    // The test compares all three files against file 1's earlier stamp.
    const Word old_stamp = stamp_of_file(folder, 1);
    for (int unit : c.failing_units) {
      // failing_writes = 1 makes the writes of that unit fail during the close.
      ctx->storage.direct_units.find(unit)->faults.failing_writes = 1;
    }
    ZLCLOS(ctx->storage, ctx->platform);
    EXPECT_EQ(ctx->storage.status, c.status);
    // The database ends closed even when a close step failed.
    EXPECT_EQ(ctx->storage.db.open, 0);
    for (int k = 1; k <= 3; ++k) {
      // File k is written through unit kCatalogUnit + k - 1, so the catalog, data and key units
      // are taken as consecutive.
      const bool failed = std::find(c.failing_units.begin(), c.failing_units.end(),
                                    kCatalogUnit + k - 1) != c.failing_units.end();
      // A file whose unit failed keeps the 1986 stamp; every other file now carries the 1999
      // stamp.
      EXPECT_EQ(stamp_of_file(folder, k) == old_stamp, failed) << "file " << k;
    }
    // A close that has nothing to write reports success again.
    ZLCLOS(ctx->storage, ctx->platform);
    // With the database already closed there is nothing to write, and the word drops the earlier
    // failure back to 0.
    EXPECT_EQ(ctx->storage.status, 0);
  }
}

}  // namespace
}  // namespace zel
