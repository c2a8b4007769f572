/*
 * Exercises the three-file database set through its public entry points: how file names come from
 * a database name, what ZLOPEN writes when the files are missing, how a close stamps and writes
 * headers, and which files an open refuses without touching them. The DatabaseFiles fixture keeps
 * one scratch folder and one context whose platform clock is fixed, so header stamps can be
 * predicted; set_clock moves that clock before a close. Opens report through storage.status, and
 * an open of any name first closes the database that is open. Byte comparisons before and after
 * show that refusals and read-only sessions write nothing.
 */
#include "storage/database_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "storage/block_buffer.h"
#include "storage/catalog_records.h"
#include "storage/record_io.h"
#include "storage/relation_table.h"
#include "support/scratch_folder.h"

namespace zel {
namespace {

using testing_support::file_word;
using testing_support::make_context;
using testing_support::ScratchFolder;
using Bytes = std::vector<unsigned char>;

Word word_of_text(const char* four) {
  return make_word(four);
}

// The file name is the database name cut at its first blank and at six characters, then the file
// number, padded with blanks to eight: "INVENTRY" with 3 keeps "INVENT", adds "3" and one blank to
// give "INVENT3 ", and "AB CD" stops at "AB" to give "AB1" plus five blanks.
TEST(DatabaseFileNames, KeepTheNameUpToItsFirstBlankAndAtMostSixCharacters) {
  struct Case {
    const char* database;
    int k;
    const char* file;
  };
  const Case cases[] = {
      {"PARTS", 1, "PARTS1  "},    {"PARTS", 3, "PARTS3  "},    {"A", 2, "A2      "},
      {"INVENTOR", 1, "INVENT1 "}, {"INVENTRY", 3, "INVENT3 "}, {"ABCDEFG", 2, "ABCDEF2 "},
      {"ABCDEF", 1, "ABCDEF1 "},   {"AB CD", 1, "AB1     "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(name8_text(database_file_name(make_name8(c.database), c.k)), c.file)
        << c.database << " file " << c.k;
  }
}

class DatabaseFiles : public ::testing::Test {
 protected:
  // Opens DBNAME, expecting STATUS.
  void open(const char* dbname, Word status) {
    // ASSERT_EQ inside this void helper returns only from the helper, so a test that calls it goes
    // on after a failed open unless it checks the status itself.
    ZLOPEN(ctx->storage, ctx->platform, make_name8(dbname));
    ASSERT_EQ(ctx->storage.status, status) << "opening " << dbname;
  }
  void set_clock(const std::string& now) { ctx->platform.fixed_now = parse_date_time(now); }

  // Makes the database DBNAME as DEFINE does: open the new files, add a
  // relation, mark it open and changed, and open it again (which closes it,
  // writing all three files). The clock of the close stamps the headers.
  void create_database(const char* dbname, const char* relation = "PARTS") {
    open(dbname, kStatusNewDatabase);
    ctx->storage.db.owner = make_name8("BOSS");
    ctx->storage.current_relation = CurrentRelation{};
    ctx->storage.current_relation.name = make_name8(relation);
    RELADD(ctx->storage);
    ctx->storage.db.open = 1;
    ctx->storage.db.changed = 1;
    open(dbname, 0);
  }

  // Returns files 1, 2 and 3 of PREFIX in that order, so index 0 is the catalogue, 1 the data file
  // and 2 the key file; comparing two such vectors compares the whole set byte for byte.
  std::vector<Bytes> file_set_bytes(const char* prefix) const {
    std::vector<Bytes> files;
    for (const char* digit : {"1", "2", "3"})
      files.push_back(folder.bytes_of(std::string(prefix) + digit));
    return files;
  }

  ScratchFolder folder;
  // Declared after folder, so the folder is made before the context that uses it and outlives it
  // at teardown. This clock gives the stamp words "86/0" "3/05" "14.0" "7.09" seen in the new-file
  // headers.
  std::unique_ptr<Context> ctx = make_context(folder, "1986-03-05 14:07:09");
};

// A new database leaves db.open at 0 and makes a catalogue of one all-zero 4096-byte record, a
// data file of one 1024-word header record and a key file of one 126-word record, 504 bytes.
TEST_F(DatabaseFiles, OpeningAMissingDatabaseCreatesTheThreeFiles) {
  open("PARTS", kStatusNewDatabase);
  EXPECT_EQ(ctx->storage.db.open, 0);

  const Bytes catalog = folder.bytes_of("PARTS1");
  EXPECT_EQ(catalog, Bytes(4096, 0));

  const Bytes data = folder.bytes_of("PARTS2");
  ASSERT_EQ(data.size(), 4096u);
  // Words 1 and 2 hold the database name, 3 and 4 a fixed tag, 7 to 10 the clock as date and time
  // text, and 11 the record length; the slot-writing test below shows that words 12 and 13 carry
  // the fill record and the next free word, here 1 and 20 for an empty file.
  const std::vector<Word> expected_data_header = {word_of_text("PART"),
                                                  word_of_text("S   "),
                                                  word_of_text("ZELD"),
                                                  word_of_text("ATA "),
                                                  word_of_text("NONE"),
                                                  word_of_text("    "),
                                                  word_of_text("86/0"),
                                                  word_of_text("3/05"),
                                                  word_of_text("14.0"),
                                                  word_of_text("7.09"),
                                                  1024,
                                                  1,
                                                  20};
  for (std::size_t index = 0; index < expected_data_header.size(); ++index) {
    // file_word takes the record length in words, a 1-based record number and a 1-based word
    // index; word 1 of record 1 is bytes 0 to 3.
    EXPECT_EQ(file_word(data, 1024, 1, static_cast<int>(index + 1)), expected_data_header[index])
        << "data header word " << index + 1;
  }
  for (int index = 14; index <= 1024; ++index) ASSERT_EQ(file_word(data, 1024, 1, index), 0);

  const Bytes keys = folder.bytes_of("PARTS3");
  ASSERT_EQ(keys.size(), 504u);
  // The key header repeats words 1 to 10 of the data header, name through stamp, and then has its
  // own layout: word 11 is its record length 126, and words 12 to 14 hold 2, 0 and 127.
  for (int index = 1; index <= 10; ++index) {
    EXPECT_EQ(file_word(keys, 126, 1, index), file_word(data, 1024, 1, index));
  }
  EXPECT_EQ(file_word(keys, 126, 1, 11), 126);
  EXPECT_EQ(file_word(keys, 126, 1, 12), 2);
  EXPECT_EQ(file_word(keys, 126, 1, 13), 0);
  EXPECT_EQ(file_word(keys, 126, 1, 14), 127);
  for (int index = 15; index <= 126; ++index) ASSERT_EQ(file_word(keys, 126, 1, index), 0);

  // The catalogue holds passwords in the clear: only the owner may read it.
  for (const char* name : {"PARTS1", "PARTS2", "PARTS3"}) {
    struct stat info {};
    // Only the permission bits are compared: 0777 masks off the file-type bits of st_mode, and
    // what is left must be exactly owner read and write.
    ASSERT_EQ(::stat((folder.path() / name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
  }
}

// No relation is added here; setting open and changed is enough for the second open to close and
// write the set, stamped under the clock moved to 1987, and then read the owner and stamp back.
TEST_F(DatabaseFiles, AClosedDatabaseReopensWithItsHeaderAndOneStampOnAllFiles) {
  open("INVENTORY", kStatusNewDatabase);
  ctx->storage.db.owner = make_name8("BOSS");
  ctx->storage.db.open = 1;
  ctx->storage.db.changed = 1;
  set_clock("1987-11-30 23:59:58");
  open("INVENTORY", 0);
  EXPECT_TRUE(folder.exists("INVENT1") && folder.exists("INVENT2") && folder.exists("INVENT3"));
  EXPECT_EQ(ctx->storage.db.open, 1);
  EXPECT_EQ(ctx->storage.db.owner, make_name8("BOSS"));
  // The stamp is eight characters packed into two words, date as YY/MM/DD and time as HH.MM.SS, so
  // 23:59:58 reads back as "23.59.58".
  EXPECT_EQ(unpack_text(ctx->storage.db.date, 8), "87/11/30");
  EXPECT_EQ(unpack_text(ctx->storage.db.time, 8), "23.59.58");

  const std::vector<Bytes> files = file_set_bytes("INVENT");
  // The header keeps the first eight characters of the database name, while the files are named by
  // the first six.
  const Name8 name = make_name8("INVENTOR");
  EXPECT_EQ(file_word(files[0], 1024, 1, 1), name.w[0]);
  EXPECT_EQ(file_word(files[0], 1024, 1, 2), name.w[1]);
  EXPECT_EQ(file_word(files[0], 1024, 1, 11), 1);    // records in the catalogue
  EXPECT_EQ(file_word(files[0], 1024, 1, 12), 74);   // next relation slot
  EXPECT_EQ(file_word(files[0], 1024, 1, 13), 227);  // next attribute slot
  for (int index = 14; index <= 1024; ++index) ASSERT_EQ(file_word(files[0], 1024, 1, index), 0);
  for (int index = 1; index <= 10; ++index) {
    EXPECT_EQ(file_word(files[1], 1024, 1, index), file_word(files[0], 1024, 1, index));
    EXPECT_EQ(file_word(files[2], 126, 1, index), file_word(files[0], 1024, 1, index));
  }
  EXPECT_EQ(files[1].size(), 4096u);
  EXPECT_EQ(files[2].size(), 504u);
}

TEST_F(DatabaseFiles, ASessionThatOnlyReadsLeavesTheFilesAsTheyWere) {
  // create_database ends with an open, which clears the changed flag, so the close under the later
  // clock has nothing to write; the reopen and LOCREL only read.
  create_database("PARTS");
  const std::vector<Bytes> before = file_set_bytes("PARTS");
  set_clock("1990-01-01 00:00:00");
  ZLCLOS(ctx->storage, ctx->platform);
  open("PARTS", 0);
  ASSERT_EQ(LOCREL(ctx->storage, make_name8("PARTS")), 0);
  ZLCLOS(ctx->storage, ctx->platform);
  EXPECT_EQ(ctx->storage.status, 0);
  EXPECT_EQ(ctx->storage.db.open, 0);
  EXPECT_EQ(file_set_bytes("PARTS"), before);
}

TEST_F(DatabaseFiles, RefusedOpensLeaveNoDatabaseOpenAndWriteNothingLater) {
  // 12: file 3 comes from an earlier close than files 1 and 2.
  create_database("PARTS");
  const Bytes old_key_file = folder.bytes_of("PARTS3");
  // Forcing changed makes this close rewrite all three files under the 1986-03-06 clock; writing
  // the saved copy back then restores the older stamp in file 3 alone.
  ctx->storage.db.changed = 1;
  set_clock("1986-03-06 08:00:00");
  ZLCLOS(ctx->storage, ctx->platform);
  folder.write_bytes("PARTS3", old_key_file);
  // 11: a database whose name shares the first six characters of another.
  create_database("INVENTRY");
  // 10: a file 1 that is not a catalogue.
  folder.write_bytes("JUNK1", Bytes(4096, 'x'));

  struct Case {
    const char* database;
    const char* file_prefix;
    Word status;
  };
  // INVENTOR maps to the same INVENT files that INVENTRY was written to, so the name in their
  // header disagrees; JUNK has only a file 1, full of letters.
  const Case cases[] = {
      {"PARTS", "PARTS", kStatusIncompatibleFiles},
      {"INVENTOR", "INVENT", kStatusNameMismatch},
      {"JUNK", "JUNK", kStatusNotADatabase},
  };
  for (const Case& c : cases) {
    const std::vector<Bytes> before = file_set_bytes(c.file_prefix);
    open(c.database, c.status);
    EXPECT_EQ(ctx->storage.db.open, 0) << c.database;
    ctx->storage.db.changed = 1;  // as a command that went on regardless would leave it
    ZLCLOS(ctx->storage, ctx->platform);
    EXPECT_EQ(file_set_bytes(c.file_prefix), before) << c.database;
  }
}

TEST_F(DatabaseFiles, DroppingTheFilesOfAnOpenRemovesOnlyThoseItCreated) {
  // A refused or new open records which files it made; drop_files_created_by_open deletes those
  // and keeps files that were there before.
  open("NEWDB", kStatusNewDatabase);
  drop_files_created_by_open(ctx->storage, ctx->platform);
  EXPECT_FALSE(folder.exists("NEWDB1") || folder.exists("NEWDB2") || folder.exists("NEWDB3"));

  // A file 2 that was there before the open is refused and kept as it was.
  const Bytes stray(4096, 7);
  folder.write_bytes("OTHER2", stray);
  // The 4096 bytes of sevens in OTHER2 make the set incompatible; files 1 and 3, which this open
  // made, are gone after the drop, while file 2 keeps its bytes.
  open("OTHER", kStatusIncompatibleFiles);
  drop_files_created_by_open(ctx->storage, ctx->platform);
  EXPECT_FALSE(folder.exists("OTHER1"));
  EXPECT_EQ(folder.bytes_of("OTHER2"), stray);
  EXPECT_FALSE(folder.exists("OTHER3"));

  // A database opened and closed is never dropped.
  create_database("KEEP");
  // The last open inside create_database found the files already there, so it made none and the
  // drop removes nothing.
  drop_files_created_by_open(ctx->storage, ctx->platform);
  EXPECT_TRUE(folder.exists("KEEP1") && folder.exists("KEEP2") && folder.exists("KEEP3"));
}

TEST_F(DatabaseFiles, FilesThatEndEarlyAreRefusedAndNotOverwritten) {
  struct Case {
    const char* damaged;
    std::size_t keep_bytes;
    Word status;
  };
  // A catalogue cut to 100 bytes is not a database at all, while a data file shorter than its
  // 4096-byte record or a key file shorter than its 504-byte record makes the set incompatible.
  const Case cases[] = {
      {"SHORT1", 100, kStatusNotADatabase},
      {"SHORT2", 4000, kStatusIncompatibleFiles},
      {"SHORT3", 500, kStatusIncompatibleFiles},
  };
  for (const Case& c : cases) {
    create_database("SHORT");
    ZLCLOS(ctx->storage, ctx->platform);
    Bytes damaged = folder.bytes_of(c.damaged);
    damaged.resize(c.keep_bytes);
    folder.write_bytes(c.damaged, damaged);
    open("SHORT", c.status);
    EXPECT_EQ(ctx->storage.db.open, 0) << c.damaged;
    EXPECT_EQ(folder.bytes_of(c.damaged), damaged) << c.damaged;
    // Deleting the set lets the next case's create_database start from a missing database again.
    for (const char* file : {"SHORT1", "SHORT2", "SHORT3"})
      std::filesystem::remove(folder.path() / file);
  }
}

TEST_F(DatabaseFiles, ACatalogueWithRelationsNeedsItsDataAndKeyFiles) {
  struct Case {
    const char* file;
    bool remove;  // else emptied
    int damaged_file;
  };
  const Case cases[] = {
      {"PARTS2", true, 2},
      {"PARTS2", false, 2},
      {"PARTS3", true, 3},
      {"PARTS3", false, 3},
  };
  for (const Case& c : cases) {
    // A fresh context for each case drops the file_set fields and the open database that the
    // previous case left.
    ctx = make_context(folder, "1986-03-05 14:07:09");
    for (const char* name : {"PARTS1", "PARTS2", "PARTS3"})
      std::filesystem::remove(folder.path() / name);
    create_database("PARTS");
    ZLCLOS(ctx->storage, ctx->platform);
    const std::filesystem::path damaged = folder.path() / c.file;
    if (c.remove) {
      std::filesystem::remove(damaged);
    } else {
      std::filesystem::resize_file(damaged, 0);
    }
    const Bytes catalog = folder.bytes_of("PARTS1");
    // Since the catalogue holds the relation PARTS, a missing or empty file 2 or 3 counts as
    // damage, not as a new file; damaged_file names which one, and damaged_file_missing tells a
    // removed file from an emptied one.
    open("PARTS", kStatusDamagedFiles);
    EXPECT_EQ(ctx->storage.db.open, 0) << c.file;
    EXPECT_EQ(ctx->storage.file_set.damaged_file, c.damaged_file) << c.file;
    EXPECT_EQ(ctx->storage.file_set.damaged_file_missing, c.remove) << c.file;
    // Nothing was made or written: the missing file stays missing, the empty
    // one empty, the catalogue as it was.
    EXPECT_EQ(std::filesystem::exists(damaged), !c.remove) << c.file;
    if (!c.remove) {
      EXPECT_EQ(std::filesystem::file_size(damaged), 0u) << c.file;
    }
    ZLCLOS(ctx->storage, ctx->platform);
    EXPECT_EQ(folder.bytes_of("PARTS1"), catalog) << c.file;
  }
}

TEST_F(DatabaseFiles, ADataFileThatCannotBeConnectedEndsTheOpenWithItsStatus) {
  create_database("PARTS");
  ZLCLOS(ctx->storage, ctx->platform);
  // With failing_opens at 1, one open of the data unit fails; the status is the data I/O base plus
  // the errno, here EACCES.
  ctx->storage.direct_units.find(kDataUnit)->faults.failing_opens = 1;
  open("PARTS", kStatusDataIo + EACCES);
  EXPECT_EQ(ctx->storage.db.open, 0);
  EXPECT_EQ(ctx->storage.direct_units.find(kDataUnit)->last_fault.operation, IoOperation::kOpen);
}

// Each case overwrites one header word of record 1 of file 2 or 3 with a value a close does not
// write, expects the open to refuse it, and then restores the good bytes.
TEST_F(DatabaseFiles, HeaderCountersOutsideWhatTheSystemWritesAreRefused) {
  create_database("COUNT");
  ZLCLOS(ctx->storage, ctx->platform);
  struct Case {
    const char* file;
    int word;
    Word value;
  };
  const Case cases[] = {
      {"COUNT2", 11, 512}, {"COUNT2", 12, 0}, {"COUNT2", 13, 1026}, {"COUNT2", 13, -5},
      {"COUNT3", 11, 125}, {"COUNT3", 12, 1}, {"COUNT3", 13, -1},
  };
  for (const Case& c : cases) {
    const Bytes good = folder.bytes_of(c.file);
    Bytes bad = good;
    const std::size_t at = static_cast<std::size_t>(c.word - 1) * 4;
    for (int byte = 0; byte < 4; ++byte) {
      // The value is stored low byte first, from byte (word-1)*4; -5 as uint32 is 0xFFFFFFFB, so
      // word 13 gets the bytes FB FF FF FF from byte 48 on.
      bad[at + static_cast<std::size_t>(byte)] =
          static_cast<unsigned char>(static_cast<std::uint32_t>(c.value) >> (8 * byte));
    }
    folder.write_bytes(c.file, bad);
    open("COUNT", kStatusIncompatibleFiles);
    EXPECT_EQ(ctx->storage.db.open, 0) << c.file << " word " << c.word;
    folder.write_bytes(c.file, good);
  }
  // After the last restore the set opens cleanly, so none of the refusals altered the files.
  open("COUNT", 0);
}

TEST_F(DatabaseFiles, IoFailuresAreStatusesAndLoseNothing) {
  create_database("PARTS");
  ZLCLOS(ctx->storage, ctx->platform);
  const std::vector<Bytes> written = file_set_bytes("PARTS");

  // A catalogue whose header cannot be read is not taken for a new one.
  ctx->storage.direct_units.find(kCatalogUnit)->faults.failing_reads = 1;
  // The status is the catalogue I/O base plus EIO, and the unchanged bytes show that nothing was
  // written over the old catalogue.
  open("PARTS", kStatusCatalogIo + EIO);
  EXPECT_EQ(ctx->storage.db.open, 0);
  EXPECT_EQ(file_set_bytes("PARTS"), written);

  // Writes that fail at the close are reported, and the open that closed
  // the database says so instead of opening the next one.
  open("PARTS", 0);
  // Forcing changed makes the close inside the next ZLOPEN write the data file, where one write is
  // set to fail.
  ctx->storage.db.changed = 1;
  ctx->storage.direct_units.find(kDataUnit)->faults.failing_writes = 1;
  ZLOPEN(ctx->storage, ctx->platform, make_name8("OTHER"));
  EXPECT_EQ(ctx->storage.status, kStatusDataIo + EIO);
  EXPECT_EQ(ctx->storage.db.open, 0);
  EXPECT_FALSE(folder.exists("OTHER1"));

  // A full disk while creating a new database.
  ctx->storage.direct_units.find(kKeyUnit)->faults.capacity_bytes = 0;
  // With no capacity on the key unit, writing FULL3 fails with ENOSPC and the file is left with
  // zero bytes.
  open("FULL", kStatusKeyIo + ENOSPC);
  EXPECT_EQ(ctx->storage.db.open, 0);
  EXPECT_EQ(folder.bytes_of("FULL3").size(), 0u);
}

TEST_F(DatabaseFiles, ClosingWritesTheChangedDataSlotsAndTheDataHeader) {
  create_database("ROWS");
  // As the row routines leave them: slot 1 holds record 1 with a row at word
  // 20, slot 2 a changed record 3, slot 3 an unchanged record 2.
  ASSERT_EQ(ctx->storage.data_file.slot_record[0], 1);
  // block_words indexes a slot's buffer from 0, so indexes 19 to 21 are words 20 to 22 of record
  // 1, holding the row's 0, 1 and 4242.
  block_words(ctx->storage, 1)[19] = 0;
  block_words(ctx->storage, 1)[20] = 1;
  block_words(ctx->storage, 1)[21] = 4242;
  BLKDEF(ctx->storage, 2, 1024, 1);
  BLKDEF(ctx->storage, 3, 1024, 1);
  block_words(ctx->storage, 2)[0] = 3333;
  block_words(ctx->storage, 3)[0] = 2222;
  // slot_record[i] names the record held by slot i+1, and slot_changed marks the slots a close
  // writes; fill_record and next_free_word become header words 12 and 13.
  ctx->storage.data_file.slot_record = {1, 3, 2};
  ctx->storage.data_file.slot_changed = {1, 1, 0};
  ctx->storage.data_file.fill_record = 3;
  ctx->storage.data_file.next_free_word = 50;
  ctx->storage.db.changed = 1;
  ZLCLOS(ctx->storage, ctx->platform);
  ASSERT_EQ(ctx->storage.status, 0);

  const Bytes data = folder.bytes_of("ROWS2");
  // Writing record 3 makes the file three 4096-byte records long; record 2 is never written, so it
  // reads as zero.
  ASSERT_EQ(data.size(), 3u * 4096);
  EXPECT_EQ(file_word(data, 1024, 1, 12), 3);
  EXPECT_EQ(file_word(data, 1024, 1, 13), 50);
  EXPECT_EQ(file_word(data, 1024, 1, 22), 4242);
  EXPECT_EQ(file_word(data, 1024, 3, 1), 3333);
  EXPECT_EQ(file_word(data, 1024, 2, 1), 0);  // the unchanged slot is not written

  // Reopened, changed with no slot holding record 1: the header is read,
  // rebuilt and written around the rows it holds.
  open("ROWS", 0);
  EXPECT_EQ(ctx->storage.data_file.fill_record, 3);
  EXPECT_EQ(ctx->storage.data_file.next_free_word, 50);
  // With every slot cleared, no buffer holds record 1, so the close has to read the header record
  // back from the file to change word 13 without losing word 22.
  ctx->storage.data_file.slot_record = {0, 0, 0};
  ctx->storage.data_file.next_free_word = 60;
  ctx->storage.db.changed = 1;
  ZLCLOS(ctx->storage, ctx->platform);
  const Bytes rewritten = folder.bytes_of("ROWS2");
  EXPECT_EQ(file_word(rewritten, 1024, 1, 13), 60);
  EXPECT_EQ(file_word(rewritten, 1024, 1, 22), 4242);
}

TEST_F(DatabaseFiles, ClosingDeletesTheReloadScratchFile) {
  // The close removes the scratch file even with no database open, and the status stays 0.
  folder.write_bytes("ZZZELZZ", Bytes(8, 1));
  ZLCLOS(ctx->storage, ctx->platform);
  EXPECT_FALSE(folder.exists("ZZZELZZ"));
  EXPECT_EQ(ctx->storage.status, 0);
}

TEST_F(DatabaseFiles, OpeningResetsTheStorageEngine) {
  // Each value set here differs from its default; the open closes and reopens PARTS and must
  // restore all of them, including a changed flag of 0.
  create_database("PARTS");
  ctx->storage.db.tolerance = 0.5f;
  ctx->storage.db.rule_checking = 0;
  ctx->storage.db.percent_tolerance = 1;
  ctx->storage.relation_table.search_name = make_name8("STALE");
  ctx->storage.key_cursor = 9;
  open("PARTS", 0);
  EXPECT_EQ(ctx->storage.db.tolerance, 0.0f);
  EXPECT_EQ(ctx->storage.db.rule_checking, 1);
  EXPECT_EQ(ctx->storage.db.percent_tolerance, 0);
  EXPECT_EQ(ctx->storage.relation_table.search_name, Name8{});
  EXPECT_EQ(ctx->storage.key_cursor, 0);
  EXPECT_EQ(ctx->storage.db.changed, 0);
}

TEST(DatabaseLocks, GrantADatabaseNoOtherSessionHolds) {
  ScratchFolder folder;
  auto ctx = make_context(folder);
  Word istat = 5;
  // istat starts at 5 and status at 7, so the checks show that each call overwrites them with 0;
  // asking for the lock makes no database file.
  ZLDBGT(ctx->storage, ctx->platform, make_name8("PARTS"), istat);
  EXPECT_EQ(istat, 0);
  ctx->storage.status = 7;
  ZLDBLK(ctx->storage, ctx->platform, make_name8("PARTS"));
  EXPECT_EQ(ctx->storage.status, 0);
  EXPECT_FALSE(folder.exists("PARTS1"));
}

}  // namespace
}  // namespace zel
