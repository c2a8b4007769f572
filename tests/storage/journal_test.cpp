/*
 * Exercises the journal, a fourth file beside the three database files that holds old record
 * images so that an uncommitted session can be undone. Each fixture session is a separate context
 * over one scratch folder; create_shop commits the database SHOP with relation R and rows 11 and
 * 12, and change_without_commit writes new rows back through F1CLO, F2CLO and F3CLO and then drops
 * its context without a commit, leaving SHOP4 behind. The next ZLOPEN must restore the committed
 * bytes and remove the journal. The same sessions also test the database lock, which refuses SHOP
 * to a second session while another holds it.
 */
#include "storage/journal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/catalog_records.h"
#include "storage/database_files.h"
#include "storage/database_lock.h"
#include "storage/relation_table.h"
#include "storage/row_storage.h"
#include "support/scratch_folder.h"

namespace zel {
namespace {

using testing_support::file_word;
using testing_support::make_context;
using testing_support::ScratchFolder;
using Bytes = std::vector<unsigned char>;

class Journal : public ::testing::Test {
 protected:
  // Each call makes an independent context on the same folder, which the lock tests treat as
  // another session.
  std::unique_ptr<Context> session(const std::string& now = "2026-03-14 09:26:53") {
    return make_context(folder, now);
  }

  // The database SHOP with the relation R and two rows, committed.
  void create_shop() {
    auto ctx = session();
    ZLOPEN(ctx->storage, ctx->platform, make_name8("SHOP"));
    ASSERT_EQ(ctx->storage.status, kStatusNewDatabase);
    ctx->storage.db.owner = make_name8("BOSS");
    ctx->storage.current_relation = CurrentRelation{};
    ctx->storage.current_relation.name = make_name8("R");
    ctx->storage.current_relation.row_length = 1;
    RELADD(ctx->storage);
    ctx->storage.db.open = 1;
    ctx->storage.db.changed = 1;
    // The rows are added before ZLCLOS, so the close commits them and no journal is left.
    add_rows(*ctx, {11, 12});
    ZLCLOS(ctx->storage, ctx->platform);
    ASSERT_EQ(ctx->storage.status, 0);
    ASSERT_FALSE(folder.exists("SHOP4"));
  }

  void add_rows(Context& ctx, const std::vector<Word>& values) {
    // RELGET loads R into current_relation and must turn status from 1 to 0. ADDDAT receives the
    // current last row in last and leaves the new row's id there, which also becomes first_row
    // when R was empty; RELPUT then writes the updated relation back.
    ASSERT_EQ(LOCREL(ctx.storage, make_name8("R")), 0);
    Word status = 1;
    RELGET(ctx.storage, status);
    ASSERT_EQ(status, 0);
    for (Word value : values) {
      Word last = ctx.storage.current_relation.last_row;
      const std::vector<Word> row{value};
      ADDDAT(ctx.storage, 1, last, row, 1);
      if (ctx.storage.current_relation.first_row == 0)
        ctx.storage.current_relation.first_row = last;
      ctx.storage.current_relation.last_row = last;
      ctx.storage.current_relation.row_count += 1;
    }
    RELPUT(ctx.storage);
  }

  // A session that opens SHOP, adds rows and writes everything back as a
  // close does, then ends without a commit, as a crash would end it.
  void change_without_commit(const std::vector<Word>& values) {
    auto ctx = session("2026-03-15 08:00:00");
    ZLOPEN(ctx->storage, ctx->platform, make_name8("SHOP"));
    ASSERT_EQ(ctx->storage.status, 0);
    add_rows(*ctx, values);
    // A later date makes the headers differ from the committed ones as well.
    ctx->storage.db.date = {make_word("26/0"), make_word("3/15")};
    F1CLO(ctx->storage);
    F2CLO(ctx->storage);
    F3CLO(ctx->storage);
    ASSERT_EQ(ctx->storage.status, 0);
    ASSERT_TRUE(folder.exists("SHOP4"));
  }

  std::vector<Bytes> files() const {
    return {folder.bytes_of("SHOP1"), folder.bytes_of("SHOP2"), folder.bytes_of("SHOP3")};
  }

  ScratchFolder folder;
};

TEST_F(Journal, AReadOnlySessionWritesNothingAndMakesNoJournal) {
  create_shop();
  const auto committed = files();
  auto ctx = session();
  int steps = 0;
  // before_step runs ahead of each file step; a count of zero shows that a read-only session never
  // starts writing or journaling.
  ctx->storage.journal.before_step = [&](const FileStepEvent&) { ++steps; };
  ZLOPEN(ctx->storage, ctx->platform, make_name8("SHOP"));
  ASSERT_EQ(ctx->storage.status, 0);
  ASSERT_EQ(LOCREL(ctx->storage, make_name8("R")), 0);
  Word status = 1;
  RELGET(ctx->storage, status);
  ASSERT_EQ(status, 0);
  std::vector<Word> values;
  for (Word id = ctx->storage.current_relation.first_row; id > 0;) {
    Word kq = 0;
    Word length = 0;
    // GETDAT gives in kq where the row's words lie and moves id on to the next row; zero ends the
    // loop after the last row.
    GETDAT(ctx->storage, 1, id, kq, length);
    ASSERT_EQ(length, 1);
    values.push_back(row_words(ctx->storage, kq, length)[0]);
  }
  EXPECT_EQ(values, (std::vector<Word>{11, 12}));
  ZLCLOS(ctx->storage, ctx->platform);
  EXPECT_EQ(ctx->storage.status, 0);
  EXPECT_EQ(steps, 0);
  EXPECT_EQ(files(), committed);
  EXPECT_FALSE(folder.exists("SHOP4"));
}

TEST_F(Journal, AChangeThatWasNotCommittedIsRolledBackAtTheNextOpen) {
  create_shop();
  const auto committed = files();
  change_without_commit({13, 14, 15});
  EXPECT_NE(files(), committed);
  auto ctx = session();
  ZLOPEN(ctx->storage, ctx->platform, make_name8("SHOP"));
  EXPECT_EQ(ctx->storage.status, 0);
  EXPECT_EQ(ctx->storage.db.open, 1);
  EXPECT_FALSE(folder.exists("SHOP4"));
  // The rolled-back set opens unchanged, so this close writes nothing and the bytes match the
  // committed ones.
  ZLCLOS(ctx->storage, ctx->platform);
  EXPECT_EQ(files(), committed);
}

TEST_F(Journal, TheJournalHoldsTheOldLengthsAndTheOldRecords) {
  create_shop();
  const auto committed = files();
  change_without_commit({13});
  const Bytes journal = folder.bytes_of("SHOP4");
  ASSERT_GE(journal.size(), 64u);
  // The header is read as one 16-word record of 64 bytes: words 1 and 2 hold a tag, word 3 starts
  // the database name, words 7 to 9 hold the record lengths of files 1 to 3, and from word 10 each
  // file has its committed size followed by a zero word.
  const auto word = [&](int index) { return file_word(journal, 16, 1, index); };
  EXPECT_EQ(word(1), make_word("ZELJ"));
  EXPECT_EQ(word(2), make_word("RNL "));
  EXPECT_EQ(word(3), make_word("SHOP"));
  EXPECT_EQ(word(5), 1);
  EXPECT_EQ(word(7), 1024);
  EXPECT_EQ(word(8), 1024);
  EXPECT_EQ(word(9), 126);
  for (int file = 0; file < 3; ++file) {
    EXPECT_EQ(word(10 + 2 * file), static_cast<Word>(committed[file].size())) << file;
    EXPECT_EQ(word(11 + 2 * file), 0) << file;
  }
  // The first entry: a record of file 1 or 2 with its old words.
  const std::size_t entry = 64;
  // An entry head is four words: the low byte of word 1 is the file number, then come the record
  // number, the record length and the count of old words, which follow from byte 16.
  const Word file = static_cast<Word>(journal[entry]);
  ASSERT_TRUE(file >= 1 && file <= 3);
  const Word rec = file_word(Bytes(journal.begin() + entry, journal.end()), 4, 1, 2);
  const Word record_words = file_word(Bytes(journal.begin() + entry, journal.end()), 4, 1, 3);
  const Word old_words = file_word(Bytes(journal.begin() + entry, journal.end()), 4, 1, 4);
  ASSERT_EQ(old_words, record_words);
  const Bytes old(journal.begin() + entry + 16, journal.begin() + entry + 16 + old_words * 4);
  const Bytes& before = committed[static_cast<std::size_t>(file - 1)];
  // Record rec starts at byte (rec-1)*record_words*4, so record 2 of a 1024-word file starts at
  // byte 4096.
  const std::size_t start = static_cast<std::size_t>(rec - 1) * record_words * 4;
  EXPECT_EQ(old, Bytes(before.begin() + start, before.begin() + start + old_words * 4));
}

TEST_F(Journal, AnEntryCutShortOrDamagedEndsTheJournal) {
  // What follows the last intact entry was never synced, so no overwrite
  // followed it: the intact entries alone restore the committed state.
  struct Case {
    const char* what;
    Bytes tail;
  };
  const Case cases[] = {
      {"half an entry head", Bytes{2, 0, 0, 0, 5, 0}},
      {"a whole entry with a wrong checksum",
       Bytes{1, 0, 0, 0, 1, 0, 0, 0, 0, 4, 0, 0, 1, 0, 0, 0, 9, 9, 9, 9, 7, 7, 7, 7}},
      {"zeros", Bytes(600, 0)},
  };
  for (const Case& c : cases) {
    create_shop();
    const auto committed = files();
    change_without_commit({13, 14});
    Bytes journal = folder.bytes_of("SHOP4");
    // Each tail goes after the real entries; whatever its shape, the rollback stops at it and
    // applies only what came before.
    journal.insert(journal.end(), c.tail.begin(), c.tail.end());
    folder.write_bytes("SHOP4", journal);
    auto ctx = session();
    ZLOPEN(ctx->storage, ctx->platform, make_name8("SHOP"));
    EXPECT_EQ(ctx->storage.status, 0) << c.what;
    ZLCLOS(ctx->storage, ctx->platform);
    EXPECT_EQ(files(), committed) << c.what;
    EXPECT_FALSE(folder.exists("SHOP4")) << c.what;
    for (const char* name : {"SHOP1", "SHOP2", "SHOP3"})
      std::filesystem::remove(folder.path() / name);
  }
}

TEST_F(Journal, AJournalWhoseHeaderIsIncompleteIsDiscarded) {
  // It was being made when the session stopped: nothing was written yet.
  create_shop();
  const auto committed = files();
  // Five bytes fall short of the 64-byte header; the open removes the file and leaves the
  // committed set as it was.
  folder.write_bytes("SHOP4", Bytes{'Z', 'E', 'L', 'J', 'R'});
  auto ctx = session();
  ZLOPEN(ctx->storage, ctx->platform, make_name8("SHOP"));
  EXPECT_EQ(ctx->storage.status, 0);
  EXPECT_FALSE(folder.exists("SHOP4"));
  ZLCLOS(ctx->storage, ctx->platform);
  EXPECT_EQ(files(), committed);
}

TEST_F(Journal, ANewDatabaseWhoseDefinitionWasNotCommittedIsGoneAfterTheRollback) {
  {
    auto ctx = session();
    ZLOPEN(ctx->storage, ctx->platform, make_name8("SHOP"));
    ASSERT_EQ(ctx->storage.status, kStatusNewDatabase);
    // A new database gets its journal at once; the block then ends and destroys the context
    // without a close.
    ASSERT_TRUE(folder.exists("SHOP4"));
  }
  auto ctx = session();
  ZLOPEN(ctx->storage, ctx->platform, make_name8("SHOP"));
  // Rolling back the uncommitted definition leaves nothing, so the second open again finds a new
  // database and made file 1 itself.
  EXPECT_EQ(ctx->storage.status, kStatusNewDatabase);
  EXPECT_TRUE(ctx->storage.file_set.created_by_open[0]);
  drop_files_created_by_open(ctx->storage, ctx->platform);
  for (const char* name : {"SHOP1", "SHOP2", "SHOP3", "SHOP4"})
    EXPECT_FALSE(folder.exists(name)) << name;
}

TEST_F(Journal, CommittingKeepsTheDatabaseOpenAndRemovesTheJournal) {
  create_shop();
  auto ctx = session();
  ZLOPEN(ctx->storage, ctx->platform, make_name8("SHOP"));
  add_rows(*ctx, {13});
  EXPECT_EQ(ctx->storage.db.changed, 1);
  // After commit_database the database stays open, changed is cleared and no journal remains.
  commit_database(ctx->storage, ctx->platform);
  EXPECT_EQ(ctx->storage.status, 0);
  EXPECT_EQ(ctx->storage.db.open, 1);
  EXPECT_EQ(ctx->storage.db.changed, 0);
  EXPECT_FALSE(folder.exists("SHOP4"));
  const auto committed = files();
  // The session goes on from the buffers it kept; a crash now loses only
  // what follows.
  add_rows(*ctx, {14});
  F1CLO(ctx->storage);
  F2CLO(ctx->storage);
  F3CLO(ctx->storage);
  // Resetting the context without a close stands for the crash; the reader's open rolls back only
  // to the state at the commit.
  ctx.reset();
  auto reader = session();
  ZLOPEN(reader->storage, reader->platform, make_name8("SHOP"));
  EXPECT_EQ(reader->storage.status, 0);
  ZLCLOS(reader->storage, reader->platform);
  EXPECT_EQ(files(), committed);
}

TEST_F(Journal, RecordsJournaledAheadAreWrittenWithoutASyncEachAndRolledBack) {
  create_shop();
  const auto committed = files();
  {
    auto ctx = session("2026-03-15 08:00:00");
    ZLOPEN(ctx->storage, ctx->platform, make_name8("SHOP"));
    ASSERT_EQ(ctx->storage.status, 0);
    // Record 1 of the DataFile lies in the file; record 7 lies past its end
    // and needs nothing.
    const std::vector<Word> records{1, 7};
    // Journaling ahead creates SHOP4 at once, so the hook that counts journal syncs is set only
    // afterwards.
    EXPECT_TRUE(journal_records_ahead(ctx->storage, kDataUnit, records).ok());
    ASSERT_TRUE(folder.exists("SHOP4"));
    int journal_syncs = 0;
    ctx->storage.journal.before_step = [&](const FileStepEvent& event) {
      if (event.step == FileStep::kSync && event.file == "SHOP4") ++journal_syncs;
    };
    ASSERT_EQ(LOCREL(ctx->storage, make_name8("R")), 0);
    const std::vector<Word> row{99};
    // PUTDAT replaces the first row of R with 99 and F2CLO writes the data file back without
    // syncing the journal again.
    PUTDAT(ctx->storage, 1, ctx->storage.current_relation.first_row, row, 1);
    F2CLO(ctx->storage);
    ASSERT_EQ(ctx->storage.status, 0);
    EXPECT_EQ(journal_syncs, 0) << "the record's old words were synced ahead";
    EXPECT_NE(files(), committed);
  }
  auto ctx = session();
  ZLOPEN(ctx->storage, ctx->platform, make_name8("SHOP"));
  EXPECT_EQ(ctx->storage.status, 0);
  ZLCLOS(ctx->storage, ctx->platform);
  EXPECT_EQ(files(), committed);
}

TEST_F(Journal, ADatabaseHeldByAnotherSessionIsRefusedWithCode14) {
  create_shop();
  auto holder = session();
  ZLOPEN(holder->storage, holder->platform, make_name8("SHOP"));
  ASSERT_EQ(holder->storage.status, 0);
  auto other = session();
  Word istat = 0;
  // ZLDBGT reports through istat, while ZLDBLK and ZLOPEN report through status; all three refuse
  // the other session while the holder has SHOP open.
  ZLDBGT(other->storage, other->platform, make_name8("SHOP"), istat);
  EXPECT_EQ(istat, kStatusDatabaseInUse);
  ZLDBLK(other->storage, other->platform, make_name8("SHOP"));
  EXPECT_EQ(other->storage.status, kStatusDatabaseInUse);
  ZLOPEN(other->storage, other->platform, make_name8("SHOP"));
  EXPECT_EQ(other->storage.status, kStatusDatabaseInUse);
  EXPECT_EQ(other->storage.db.open, 0);
  // The holder's own requests are granted.
  ZLDBLK(holder->storage, holder->platform, make_name8("SHOP"));
  EXPECT_EQ(holder->storage.status, 0);
  // Reopening keeps the lock throughout.
  holder->storage.db.changed = 1;
  // With changed set, this ZLOPEN closes and writes SHOP before opening it again, and the other
  // session is still refused after it.
  ZLOPEN(holder->storage, holder->platform, make_name8("SHOP"));
  ASSERT_EQ(holder->storage.status, 0);
  ZLDBGT(other->storage, other->platform, make_name8("SHOP"), istat);
  EXPECT_EQ(istat, kStatusDatabaseInUse);
  ZLCLOS(holder->storage, holder->platform);
  ZLDBGT(other->storage, other->platform, make_name8("SHOP"), istat);
  EXPECT_EQ(istat, 0);
  ZLOPEN(other->storage, other->platform, make_name8("SHOP"));
  EXPECT_EQ(other->storage.status, 0);
}

TEST_F(Journal, ARefusedOpenOfANewNameCreatesNothing) {
  auto holder = session();
  ZLOPEN(holder->storage, holder->platform, make_name8("SHOP"));
  ASSERT_EQ(holder->storage.status, kStatusNewDatabase);
  auto other = session();
  // The other session is refused before it makes any file, so dropping the holder's created files
  // leaves none of the four.
  ZLOPEN(other->storage, other->platform, make_name8("SHOP"));
  EXPECT_EQ(other->storage.status, kStatusDatabaseInUse);
  drop_files_created_by_open(holder->storage, holder->platform);
  for (const char* name : {"SHOP1", "SHOP2", "SHOP3", "SHOP4"})
    EXPECT_FALSE(folder.exists(name)) << name;
}

TEST(DatabaseLock, SharedLocksGoTogetherAndExcludeAnExclusiveOne) {
  ScratchFolder folder;
  const std::string path = (folder.path() / "LOCKED1").string();
  struct Case {
    LockMode held;
    LockMode wanted;
    LockOutcome outcome;
  };
  const Case cases[] = {
      {LockMode::kShared, LockMode::kShared, LockOutcome::kGranted},
      {LockMode::kShared, LockMode::kExclusive, LockOutcome::kInUse},
      {LockMode::kExclusive, LockMode::kShared, LockOutcome::kInUse},
      {LockMode::kExclusive, LockMode::kExclusive, LockOutcome::kInUse},
  };
  for (const Case& c : cases) {
    DatabaseLock first;
    DatabaseLock second;
    bool created = false;
    ASSERT_EQ(first.acquire(path, c.held, created), LockOutcome::kGranted);
    // created is passed by reference to each acquire, and after the second request it reads false.
    EXPECT_EQ(second.acquire(path, c.wanted, created), c.outcome);
    EXPECT_FALSE(created);
    // locked_elsewhere tells whether a lock in the given mode would be refused, so it must agree
    // with the second acquire's outcome; once both locks are released, nothing is held.
    EXPECT_EQ(locked_elsewhere(path, c.wanted), c.outcome == LockOutcome::kInUse);
    first.release();
    second.release();
    EXPECT_FALSE(locked_elsewhere(path, LockMode::kExclusive));
  }
  // A path with no lock file is reported as not locked.
  EXPECT_FALSE(locked_elsewhere((folder.path() / "MISSING1").string(), LockMode::kExclusive));
}

}  // namespace
}  // namespace zel
