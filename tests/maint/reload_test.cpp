// RELOAD: the packed database answers every query as before, holds only
// its live rows, relation after relation, each row where the next free word
// lies unless it does not fit there; a failure on the way leaves the old
// database as it was, open and usable.
#include "maint/reload.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "access/relation_schema.h"
#include "ground/row_id.h"
#include "storage/journal.h"
#include "support/database_from_script.h"
#include "support/row_deletion.h"

namespace zel {
namespace {

using testing_support::delete_rows;
using testing_support::kSessionTime;
using testing_support::live_row_ids;

const std::vector<std::string> kDatabaseFiles{"SHOP1", "SHOP2", "SHOP3"};
const std::vector<std::string> kScratchFiles{"SHOP4", "SHOP5", "SHOP6", "SHOP7", "SHOP8"};

// Three relations loaded in turns, so that their rows interleave in the
// data file; a key on ID; texts of varying length.
std::string interleaved_script() {
  std::ostringstream script;
  script << "DEFINE SHOP\nOWNER BOSS\nATTRIBUTES\nID INTEGER KEY\nNOTE TEXT VAR\n"
            "RELATIONS\nITEMS WITH ID NOTE\nPARTS WITH ID NOTE\nEMPTIED WITH ID\nEND\n"
            "USER BOSS\n";
  for (int turn = 0; turn < 3; ++turn) {
    script << "LOAD ITEMS\n";
    for (int id = turn * 40 + 1; id <= turn * 40 + 40; ++id)
      script << id << " \"ITEM " << std::string(static_cast<std::size_t>(id % 23), 'X') << "\"\n";
    script << "LOAD PARTS\n";
    for (int id = turn * 10 + 1; id <= turn * 10 + 10; ++id) script << id << " PART" << id << "\n";
    script << "LOAD EMPTIED\n" << turn << "\n";
  }
  script << "END\n";
  return script.str();
}

const std::string kQueries =
    "SELECT ALL FROM ITEMS\nSELECT ALL FROM PARTS\nSELECT ALL FROM EMPTIED\n"
    "SELECT ALL FROM ITEMS WHERE ID EQ 77\nSELECT ID FROM PARTS WHERE NOTE EQ PART9\n";

class ReloadTest : public DatabaseFromScript {
 protected:
  std::string session(const std::string& script) {
    return run_session_from_string(script + "EXIT\n", folder, kSessionTime);
  }
  std::string answers() { return session("OPEN SHOP\nUSER BOSS\n" + kQueries); }
  // The interleaved database with every other ITEMS row and every EMPTIED
  // row deleted.
  void build_with_deleted_rows() {
    build(interleaved_script());
    open("SHOP", "", "BOSS");
    EXPECT_EQ(delete_rows(*ctx, "ITEMS", [](int row) { return row % 2 == 0; }), 60);
    EXPECT_EQ(delete_rows(*ctx, "EMPTIED", [](int) { return true; }), 3);
    ZLCLOS(ctx->storage, ctx->platform);
  }
  // Runs RELOAD in a session on SHOP, then the commands AFTER.
  void reload(const std::string& after = "") {
    open("SHOP", "RELOAD\n" + after + "EXIT\n", "BOSS");
    run_command_mode();
  }
  std::vector<std::vector<unsigned char>> database_bytes() const {
    std::vector<std::vector<unsigned char>> bytes;
    for (const std::string& file : kDatabaseFiles) bytes.push_back(scratch.bytes_of(file));
    return bytes;
  }
  void expect_no_scratch_files() const {
    for (const std::string& file : kScratchFiles) EXPECT_FALSE(file_exists(file)) << file;
  }
  // Where each row must start when rows of the given lengths are packed
  // one after another from word 20 of record 1.
  static std::vector<Word> packed_places(const std::vector<Word>& lengths, Word& fill_record,
                                         Word& next_free_word) {
    std::vector<Word> places;
    for (Word length : lengths) {
      if (next_free_word + length + 1 > kWordsPerRecord) {
        ++fill_record;
        next_free_word = 1;
      }
      places.push_back(make_row_id(next_free_word, fill_record));
      next_free_word += length + 2;
    }
    return places;
  }
  // The lengths of the live rows of relation NAME in chain order.
  std::vector<Word> row_lengths(const std::string& name) {
    std::vector<Word> lengths;
    for (Word id : live_row_ids(*ctx, name)) {
      lengths.push_back(word_of("SHOP2", row_record(id), row_word(id) + 1));
    }
    return lengths;
  }
};

TEST_F(ReloadTest, PackedDatabaseAnswersAsBeforeAndHoldsOnlyItsLiveRows) {
  build_with_deleted_rows();
  const std::string before = answers();
  ASSERT_NE(before.find("ITEM "), std::string::npos) << before;
  open("SHOP", "", "BOSS");
  std::vector<Word> lengths;
  for (const char* relation : {"ITEMS", "PARTS", "EMPTIED"}) {
    for (Word length : row_lengths(relation)) lengths.push_back(length);
  }
  ZLCLOS(ctx->storage, ctx->platform);
  const auto old_size = std::filesystem::file_size(folder / "SHOP2");

  reload();
  EXPECT_EQ(output_since_open().find("ERROR"), std::string::npos) << output_since_open();
  EXPECT_EQ(answers(), before);
  expect_no_scratch_files();

  // The rows lie packed, relation after relation in catalogue order, each
  // chain leading forward through its relation's rows alone.
  Word fill_record = 1;
  Word next_free_word = kFirstRowWord;
  const std::vector<Word> places = packed_places(lengths, fill_record, next_free_word);
  open("SHOP", "", "BOSS");
  std::vector<Word> ids;
  for (const char* relation : {"ITEMS", "PARTS", "EMPTIED"}) {
    for (Word id : live_row_ids(*ctx, relation)) ids.push_back(id);
  }
  EXPECT_EQ(ids, places);
  EXPECT_EQ(ctx->storage.data_file.fill_record, fill_record);
  EXPECT_EQ(ctx->storage.data_file.next_free_word, next_free_word);
  EXPECT_EQ(std::filesystem::file_size(folder / "SHOP2"),
            static_cast<std::uintmax_t>(fill_record) * kWordsPerRecord * 4);
  EXPECT_LT(std::filesystem::file_size(folder / "SHOP2"), old_size);

  RelationSchema items;
  ASSERT_EQ(read_relation_schema(ctx->storage, make_name8("ITEMS"), items), CatalogRead::kFound);
  EXPECT_EQ(items.row_count, 60);
  EXPECT_EQ(items.first_row, kFirstRowId);
  RelationSchema emptied;
  ASSERT_EQ(read_relation_schema(ctx->storage, make_name8("EMPTIED"), emptied),
            CatalogRead::kFound);
  EXPECT_EQ(emptied.row_count, 0);
  EXPECT_EQ(emptied.first_row, 0);
  EXPECT_EQ(emptied.last_row, 0);
  // The key of ID names a tree of the new key file.
  EXPECT_GE(items.attribute(make_name8("ID"))->key, 2);
  EXPECT_LT(items.attribute(make_name8("ID"))->key, ctx->storage.key_file.next_node);
}

TEST_F(ReloadTest, RowsLoadedAfterwardsJoinThePackedChains) {
  build_with_deleted_rows();
  reload();
  session("OPEN SHOP\nUSER BOSS\nLOAD PARTS\n999 LATE\nLOAD EMPTIED\n5\nEND\n");
  const std::string after = answers();
  EXPECT_NE(after.find("LATE"), std::string::npos) << after;
  open("SHOP", "", "BOSS");
  EXPECT_EQ(live_row_ids(*ctx, "PARTS").size(), 31u);
  EXPECT_EQ(live_row_ids(*ctx, "EMPTIED").size(), 1u);
}

TEST_F(ReloadTest, RowsThatDoNotFitStartTheNextRecordAtWordOne) {
  // Rows of 31 data words: 33 of them fill record 1 up to word 1012; the
  // next would end past word 1024.
  std::ostringstream script;
  script << "DEFINE SHOP\nOWNER BOSS\nATTRIBUTES\nID INTEGER\nBODY TEXT 120\n"
            "RELATIONS\nBIG WITH ID BODY\nEND\nUSER BOSS\nLOAD BIG\n";
  for (int id = 1; id <= 120; ++id) script << id << " B" << id << "\n";
  script << "END\n";
  build(script.str());
  open("SHOP", "", "BOSS");
  delete_rows(*ctx, "BIG", [](int row) { return row % 3 == 0; });
  const std::vector<Word> lengths = row_lengths("BIG");
  ZLCLOS(ctx->storage, ctx->platform);
  reload();
  Word fill_record = 1;
  Word next_free_word = kFirstRowWord;
  open("SHOP", "", "BOSS");
  EXPECT_EQ(live_row_ids(*ctx, "BIG"), packed_places(lengths, fill_record, next_free_word));
  EXPECT_EQ(fill_record, 3);
}

TEST_F(ReloadTest, AFailedWriteOfThePackedFileLeavesTheOldDatabaseOpen) {
  build_with_deleted_rows();
  const std::string before = answers();
  const auto bytes = database_bytes();
  open("SHOP", "RELOAD\n" + kQueries + "EXIT\n", "BOSS");
  InjectedFaults& faults = ctx->storage.direct_units.find(kPackedDataUnit)->faults;
  faults.failing_writes = 1;
  run_command_mode();
  const std::string output = output_since_open();
  EXPECT_NE(output.find(" -ERROR- RELOAD STOPPED - THE DATABASE IS AS IT WAS"), std::string::npos)
      << output;
  EXPECT_EQ(output.find("SYSTEM ERROR"), std::string::npos) << output;
  // The queries after the failure answered from the old database.
  EXPECT_NE(output.find("PART9"), std::string::npos) << output;
  EXPECT_EQ(database_bytes(), bytes);
  expect_no_scratch_files();
  EXPECT_EQ(answers(), before);
}

TEST_F(ReloadTest, AFileOfTheUsersUnderTheBackupNameIsKeptAndNothingChanges) {
  build_with_deleted_rows();
  const std::string before = answers();
  const auto bytes = database_bytes();
  const std::vector<unsigned char> mine{'M', 'I', 'N', 'E', '\n'};
  scratch.write_bytes("SHOP7", mine);
  reload(kQueries);
  EXPECT_NE(output_since_open().find(" -ERROR- RELOAD STOPPED - THE DATABASE IS AS IT WAS"),
            std::string::npos)
      << output_since_open();
  EXPECT_EQ(scratch.bytes_of("SHOP7"), mine);
  EXPECT_EQ(database_bytes(), bytes);
  EXPECT_EQ(answers(), before);
}

TEST_F(ReloadTest, LeftoversOfACrashedReloadAreRemovedByTheNextOpen) {
  build_with_deleted_rows();
  // What a RELOAD stopped before its commit leaves: its two new files
  // (they carry the magic word), and backups that a commit left.
  const auto data = scratch.bytes_of("SHOP2");
  const auto keys = scratch.bytes_of("SHOP3");
  scratch.write_bytes("SHOP5", data);
  scratch.write_bytes("SHOP6", keys);
  scratch.write_bytes("SHOP7", data);
  const std::string before = answers();
  expect_no_scratch_files();
  EXPECT_EQ(answers(), before);
}

}  // namespace
}  // namespace zel
