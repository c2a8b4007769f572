// open_database_read_only: a database opened to be read out, beside other
// readers, never beside a session that has it, and never written: no file
// created, no journal rolled back, no record written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "context.h"
#include "session/main_routine.h"
#include "storage/database_files.h"
#include "storage/record_io.h"
#include "storage/relation_table.h"
#include "support/scratch_folder.h"

namespace zel {
namespace {

namespace fs = std::filesystem;
using testing_support::make_context;
using testing_support::ScratchFolder;

class ReadOnlyOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    // Builds a complete, closed SHOP through the session routine, with owner BOSS and relation
    // ITEMS holding the rows 1 and 2, at a fixed time. Every test starts from these files.
    run_session_from_string(
        "DEFINE SHOP\nOWNER BOSS\nATTRIBUTES\nID INTEGER\nRELATIONS\nITEMS WITH ID\nEND\n"
        "LOAD ITEMS\n1\n2\nEND\nEXIT\n",
        folder.path(), parse_date_time("2026-12-12 10:00:00"));
    ASSERT_TRUE(folder.exists("SHOP3"));
  }
  // Returns the status that open_database_read_only leaves in the storage state. 0 means the
  // database was opened; any other value is the reason for the refusal.
  Word open(Context& ctx, const char* name = "SHOP") {
    open_database_read_only(ctx.storage, ctx.platform, make_name8(name));
    return ctx.storage.status;
  }
  // Each entry is a file name joined to its text, so comparing two snapshots catches any file that
  // was created, removed or rewritten.
  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path()))
      names.insert(entry.path().filename().string() + ":" +
                   folder.text_of(entry.path().filename().string()));
    return names;
  }
  ScratchFolder folder{"readonly"};
};

TEST_F(ReadOnlyOpen, ReadsTheCatalogueAndWritesNothing) {
  const auto before = files();
  auto ctx = make_context(folder);
  ASSERT_EQ(open(*ctx), 0);
  EXPECT_EQ(ctx->storage.db.open, 1);
  EXPECT_EQ(ctx->storage.db.owner, make_name8("BOSS"));
  ASSERT_EQ(LOCREL(ctx->storage, make_name8("ITEMS")), 0);
  EXPECT_EQ(ctx->storage.current_relation.row_count, 2);
  // A write that reached the engine would be refused, not made.
  const std::array<Word, kWordsPerRecord> zeros{};
  Word ios = 0;
  // The catalogue unit is connected, yet the write must come back with a non-zero ios. DROPF below
  // must likewise leave SHOP2 in place, which the final snapshot comparison checks.
  RIOOUT(ctx->storage, kCatalogUnit, 1, zeros, kWordsPerRecord, ios);
  EXPECT_NE(ios, 0);
  DROPF(ctx->storage, ctx->platform, make_name8("SHOP2"));
  // Releasing the database must also clear the read_only flag the open set.
  release_read_only_database(ctx->storage);
  EXPECT_FALSE(ctx->storage.read_only);
  EXPECT_EQ(files(), before);
}

TEST_F(ReadOnlyOpen, RefusalsLeaveEverythingAsItWas) {
  struct Case {
    std::string name;
    std::function<void()> prepare;
    const char* database;
    Word status;
  };
  // Each prepare step changes the folder for good, so the cases build on one another in this
  // order.
  const std::vector<Case> cases = {
      {"no such database", [] {}, "NOPE", kStatusNewDatabase},
      {"an empty file 1", [&] { std::ofstream(folder.path() / "EMPTY1"); }, "EMPTY",
       kStatusNewDatabase},
      {"a journal left behind", [&] { std::ofstream(folder.path() / "SHOP4") << "x"; }, "SHOP",
       kStatusUnfinishedChange},
      {"file 3 missing",
       [&] {
         // Removes the journal left by the previous case, so the only fault left is the missing
         // file 3.
         fs::remove(folder.path() / "SHOP4");
         // Renaming keeps the file's content while making SHOP3 absent under its expected name.
         fs::rename(folder.path() / "SHOP3", folder.path() / "KEEP3");
       },
       "SHOP", kStatusDamagedFiles},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The snapshot is taken after prepare, so only what the refused open itself does is compared.
    c.prepare();
    const auto before = files();
    auto ctx = make_context(folder);
    EXPECT_EQ(open(*ctx, c.database), c.status);
    EXPECT_EQ(ctx->storage.db.open, 0);
    EXPECT_FALSE(ctx->storage.read_only);
    // A refused open must not keep the journal lock, or later opens would find the database in
    // use.
    EXPECT_FALSE(ctx->storage.journal.lock.held());
    EXPECT_EQ(files(), before);
  }
}

// Two readers may hold SHOP at once. A session is refused while any reader holds it, and a reader
// is refused while a session holds it.
TEST_F(ReadOnlyOpen, SharesWithReadersButNotWithASession) {
  auto reader = make_context(folder);
  auto other_reader = make_context(folder);
  ASSERT_EQ(open(*reader), 0);
  EXPECT_EQ(open(*other_reader), 0);
  // A session cannot open the database while it is read.
  auto session = make_context(folder);
  ZLOPEN(session->storage, session->platform, make_name8("SHOP"));
  EXPECT_EQ(session->storage.status, kStatusDatabaseInUse);
  // Both readers must release before the session's second ZLOPEN can succeed.
  release_read_only_database(reader->storage);
  release_read_only_database(other_reader->storage);
  // And a reader cannot open it while a session has it.
  ZLOPEN(session->storage, session->platform, make_name8("SHOP"));
  ASSERT_EQ(session->storage.status, 0);
  EXPECT_EQ(open(*reader), kStatusDatabaseInUse);
  ZLCLOS(session->storage, session->platform);
}

}  // namespace
}  // namespace zel
