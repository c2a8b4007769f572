// A database opened only to be read (the help database): it is read as any
// other, but nothing is created, locked against other readers, rolled back,
// written or deleted, and a database held for a change is not read.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "storage/database_files.h"
#include "storage/record_io.h"
#include "storage/relation_table.h"
#include "storage/row_storage.h"
#include "support/scratch_folder.h"

namespace zel {
namespace {

using testing_support::make_context;
using testing_support::ScratchFolder;

const Name8 kShop = make_name8("SHOP");

class ReadingForHelp : public ::testing::Test {
 protected:
  // The database SHOP with the relation R holding one row, 11.
  void create_shop() {
    // ZLOPEN on the empty folder reports kStatusNewDatabase and leaves the database's files made.
    auto ctx = make_context(folder);
    ZLOPEN(ctx->storage, ctx->platform, kShop);
    ASSERT_EQ(ctx->storage.status, kStatusNewDatabase);
    // R is described from scratch, with one word per row, and RELADD enters it in the catalogue.
    ctx->storage.current_relation = CurrentRelation{};
    ctx->storage.current_relation.name = make_name8("R");
    ctx->storage.current_relation.row_length = 1;
    RELADD(ctx->storage);
    // The database is marked open and changed so that ZLCLOS below treats it as a database with
    // changes to keep.
    ctx->storage.db.open = 1;
    ctx->storage.db.changed = 1;
    ASSERT_EQ(LOCREL(ctx->storage, make_name8("R")), 0);
    Word status = 1;
    RELGET(ctx->storage, status);
    Word last = 0;
    const std::vector<Word> row{11};
    // ADDDAT appends 11 behind last == 0 and sets last to the new RowId. That RowId is then both
    // the first and the last row of R, with a count of 1.
    ADDDAT(ctx->storage, 1, last, row, 1);
    ctx->storage.current_relation.first_row = last;
    ctx->storage.current_relation.last_row = last;
    ctx->storage.current_relation.row_count = 1;
    // RELPUT writes the updated current relation back to the catalogue before the close.
    RELPUT(ctx->storage);
    ZLCLOS(ctx->storage, ctx->platform);
    ASSERT_EQ(ctx->storage.status, 0);
  }
  // The exact bytes of files 1 to 3, so that any write to them, however small, shows up.
  std::array<std::vector<unsigned char>, 3> files() const {
    return {folder.bytes_of("SHOP1"), folder.bytes_of("SHOP2"), folder.bytes_of("SHOP3")};
  }

  ScratchFolder folder{"read-only"};
};

TEST_F(ReadingForHelp, ReadsTheDatabaseAndWritesNothing) {
  create_shop();
  // A stray file whose survival shows that the close below deletes nothing.
  std::ofstream(folder.path() / "ZZZELZZ") << "scratch";
  const auto before = files();
  auto ctx = make_context(folder, "2027-01-01 00:00:00");
  StorageState& storage = ctx->storage;
  open_database_for_reading(storage, ctx->platform, kShop);
  ASSERT_EQ(storage.status, 0);
  ASSERT_EQ(storage.db.open, 1);
  ASSERT_EQ(LOCREL(storage, make_name8("R")), 0);
  Word status = 1;
  RELGET(storage, status);
  // GETDAT turns the RowId into kq, the position of the row's words, and length, its word count.
  // row_words then reads the stored 11.
  Word id = storage.current_relation.first_row;
  Word kq = 0;
  Word length = 0;
  GETDAT(storage, 1, id, kq, length);
  ASSERT_EQ(length, 1);
  EXPECT_EQ(row_words(storage, kq, length)[0], 11);

  // Every way a write could reach the files is refused.
  Word ios = 0;
  const std::array<Word, 1> words{99};
  RIOOUT(storage, kCatalogUnit, 1, words, 1, ios);
  EXPECT_NE(ios, 0);
  // Adding a relation and marking the database changed would, in a writable database, make ZLCLOS
  // write the catalogue. Here the files must stay byte for byte the same.
  storage.current_relation.name = make_name8("NEW");
  RELADD(storage);
  storage.db.changed = 1;
  ZLCLOS(storage, ctx->platform);

  EXPECT_EQ(files(), before);
  // No journal is started either.
  EXPECT_FALSE(folder.exists("SHOP4"));
  EXPECT_TRUE(folder.exists("ZZZELZZ"));  // the close deletes nothing either
}

// Opening a database that does not exist reports kStatusNewDatabase and makes no files.
TEST_F(ReadingForHelp, ADatabaseThatIsNotWholeIsRefusedAndNothingIsMade) {
  auto ctx = make_context(folder);
  open_database_for_reading(ctx->storage, ctx->platform, kShop);
  EXPECT_EQ(ctx->storage.status, kStatusNewDatabase);
  EXPECT_EQ(ctx->storage.db.open, 0);
  create_shop();
  // Once SHOP3 is removed, the database is not whole. The open must report kStatusDamagedFiles and
  // must neither recreate file 3 nor start a journal.
  std::filesystem::remove(folder.path() / "SHOP3");
  auto reader = make_context(folder);
  open_database_for_reading(reader->storage, reader->platform, kShop);
  EXPECT_EQ(reader->storage.status, kStatusDamagedFiles);
  EXPECT_EQ(reader->storage.db.open, 0);
  EXPECT_FALSE(folder.exists("SHOP3"));
  EXPECT_FALSE(folder.exists("SHOP4"));
}

// Two readers share SHOP, and a writer's ZLOPEN reports kStatusDatabaseInUse. Once both readers
// have closed, the writer gets in, and a new reader is then refused.
TEST_F(ReadingForHelp, ReadersShareTheDatabaseButNotWithAWriter) {
  create_shop();
  auto first = make_context(folder);
  auto second = make_context(folder);
  open_database_for_reading(first->storage, first->platform, kShop);
  open_database_for_reading(second->storage, second->platform, kShop);
  EXPECT_EQ(first->storage.status, 0);
  EXPECT_EQ(second->storage.status, 0);
  // A session that would change the database waits for the readers.
  auto writer = make_context(folder);
  ZLOPEN(writer->storage, writer->platform, kShop);
  EXPECT_EQ(writer->storage.status, kStatusDatabaseInUse);
  ZLCLOS(first->storage, first->platform);
  ZLCLOS(second->storage, second->platform);
  ZLOPEN(writer->storage, writer->platform, kShop);
  ASSERT_EQ(writer->storage.status, 0);
  auto reader = make_context(folder);
  open_database_for_reading(reader->storage, reader->platform, kShop);
  EXPECT_EQ(reader->storage.status, kStatusDatabaseInUse);
  EXPECT_EQ(reader->storage.db.open, 0);
}

TEST_F(ReadingForHelp, AChangeLeftInTheJournalIsNeitherReadNorRolledBack) {
  create_shop();
  // A journal left by an unfinished change makes the reading open refuse with
  // kStatusUnfinishedChange. The journal's bytes must stay as they were, showing that nothing was
  // rolled back.
  std::ofstream(folder.path() / "SHOP4") << "ZELJRNL journal of a change";
  const auto before = folder.bytes_of("SHOP4");
  auto ctx = make_context(folder);
  open_database_for_reading(ctx->storage, ctx->platform, kShop);
  EXPECT_EQ(ctx->storage.status, kStatusUnfinishedChange);
  EXPECT_EQ(ctx->storage.db.open, 0);
  EXPECT_EQ(folder.bytes_of("SHOP4"), before);
}

}  // namespace
}  // namespace zel
