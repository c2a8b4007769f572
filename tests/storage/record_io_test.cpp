/*
 * Tests the direct-access record routines. RIOOPN connects a named file to a unit number with a
 * fixed record length in words, RIOOUT and RIOIN write and read records by number, and RIOCLS and
 * DROPF disconnect. Every call reports through ios: 0, an errno value, kIosEndOfFile or
 * kIosBadRequest. The fixture wraps the calls for unit 35 with 4-word records, and each
 * DirectUnit's faults inject failing opens, reads and writes or a capacity limit.
 */
#include "storage/record_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <vector>

#include "support/scratch_folder.h"

namespace zel {
namespace {

using testing_support::file_word;
using testing_support::make_context;
using testing_support::ScratchFolder;

constexpr int kUnit = 35;
constexpr int kLenw = 4;

class RecordIo : public ::testing::Test {
 protected:
  void open_unit(const std::string& name, int unit = kUnit, int lenw = kLenw) {
    Word ios = -1;
    RIOOPN(ctx->storage, ctx->platform, make_name8(name), unit, lenw, ios);
    ASSERT_EQ(ios, 0);
  }
  Word write(Word rec, std::vector<Word> words, int unit = kUnit) {
    Word ios = -1;
    RIOOUT(ctx->storage, unit, rec, words, static_cast<int>(words.size()), ios);
    return ios;
  }
  // The buffer is prefilled with 77 so that a failed read can be seen to have left it untouched.
  std::vector<Word> read(Word rec, int n, Word& ios, int unit = kUnit) {
    std::vector<Word> words(static_cast<std::size_t>(n), 77);
    RIOIN(ctx->storage, unit, rec, words, n, ios);
    return words;
  }

  ScratchFolder folder;
  std::unique_ptr<Context> ctx = make_context(folder);
};

TEST_F(RecordIo, RecordsRoundTripAsLittleEndianWordsAtFixedPlaces) {
  // The trailing blanks are dropped from the name: the file is read back below as WORDS.
  open_unit("WORDS   ");
  // Written out of order: record 3 first leaves records 1 and 2 as zeros.
  EXPECT_EQ(write(3, {0x01020304, -1, 0, 7}), 0);
  EXPECT_EQ(write(1, {10, 20, 30, 40}), 0);
  RIOCLS(ctx->storage, kUnit);

  const std::vector<unsigned char> bytes = folder.bytes_of("WORDS");
  // Three records of 4 words of 4 bytes make 48 bytes. Record 3 starts at byte (3-1)*16 = 32, and
  // its first two words are stored low byte first: 0x01020304 as 04 03 02 01, and -1 as four FF
  // bytes.
  ASSERT_EQ(bytes.size(), 3u * kLenw * 4);
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 32, bytes.begin() + 40),
            (std::vector<unsigned char>{0x04, 0x03, 0x02, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}));

  open_unit("WORDS");
  Word ios = -1;
  EXPECT_EQ(read(1, 4, ios), (std::vector<Word>{10, 20, 30, 40}));
  EXPECT_EQ(ios, 0);
  EXPECT_EQ(read(2, 4, ios), (std::vector<Word>{0, 0, 0, 0}));
  EXPECT_EQ(ios, 0);
  EXPECT_EQ(read(3, 2, ios), (std::vector<Word>{0x01020304, -1}));
  EXPECT_EQ(ios, 0);
  // Beyond the end: fails and leaves the buffer as it was.
  EXPECT_EQ(read(4, 4, ios), (std::vector<Word>{77, 77, 77, 77}));
  EXPECT_EQ(ios, kIosEndOfFile);
}

// Writing one word to record 1 pads the rest of the record with zeros, and the file stays at 16
// bytes.
TEST_F(RecordIo, ShortWriteReplacesTheWholeRecord) {
  open_unit("PAD");
  ASSERT_EQ(write(1, {1, 2, 3, 4}), 0);
  ASSERT_EQ(write(1, {9}), 0);
  Word ios = -1;
  EXPECT_EQ(read(1, 4, ios), (std::vector<Word>{9, 0, 0, 0}));
  EXPECT_EQ(folder.bytes_of("PAD").size(), 16u);
}

// Writes to record 0 go to the record after the count of writes made since the open. 11, 12 and 13
// land in records 1 to 3. The explicit write to 7 raises the count to 4, so 15 lands in record 5.
// After the reopen the count restarts, and 21 overwrites record 1.
TEST_F(RecordIo, RecordZeroWritesRecordsInTurnCountedFromTheOpen) {
  open_unit("SEQ");
  for (Word value : {11, 12, 13}) ASSERT_EQ(write(0, {value}), 0);
  EXPECT_EQ(ctx->storage.unit_write_count.count[kUnit - kFirstDirectUnit], 3);
  // An explicit record number counts too.
  ASSERT_EQ(write(7, {17}), 0);
  ASSERT_EQ(write(0, {15}), 0);
  open_unit("SEQ");  // the count starts again
  ASSERT_EQ(write(0, {21}), 0);
  const std::vector<unsigned char> bytes = folder.bytes_of("SEQ");
  EXPECT_EQ(file_word(bytes, kLenw, 1, 1), 21);
  EXPECT_EQ(file_word(bytes, kLenw, 2, 1), 12);
  EXPECT_EQ(file_word(bytes, kLenw, 3, 1), 13);
  EXPECT_EQ(file_word(bytes, kLenw, 5, 1), 15);
  EXPECT_EQ(file_word(bytes, kLenw, 7, 1), 17);
}

// 24 bytes hold 6 words. Record 1 is whole, record 2 has only its first 2 words, and record 3
// would start at byte 32, past the end.
TEST_F(RecordIo, AFileThatEndsEarlyFailsToReadItsLastRecord) {
  // One and a half records of 4 words.
  folder.write_bytes("SHORT", std::vector<unsigned char>(24, 0x11));
  open_unit("SHORT");
  Word ios = -1;
  read(1, 4, ios);
  EXPECT_EQ(ios, 0);
  EXPECT_EQ(read(2, 4, ios), (std::vector<Word>{77, 77, 77, 77}));
  EXPECT_EQ(ios, kIosEndOfFile);
  // The words that are there can still be read.
  EXPECT_EQ(read(2, 2, ios), (std::vector<Word>{0x11111111, 0x11111111}));
  EXPECT_EQ(ios, 0);
  // An empty record at the end of the file does not exist either.
  read(3, 0, ios);
  EXPECT_EQ(ios, kIosEndOfFile);
}

TEST_F(RecordIo, FailingWritesAndAFullDiskAreStatusesAndChangeNothing) {
  open_unit("FULL");
  ASSERT_EQ(write(1, {1, 2, 3, 4}), 0);
  DirectUnit* unit = ctx->storage.direct_units.find(kUnit);
  unit->faults.failing_writes = 1;
  EXPECT_EQ(write(1, {5, 5, 5, 5}), EIO);
  EXPECT_EQ(write(1, {6, 6, 6, 6}), 0);  // only the next write failed

  // 16 bytes hold record 1 only. Record 2 would need bytes 16 to 31, so its write fails with
  // ENOSPC and the file does not grow.
  unit->faults.capacity_bytes = 16;  // room for record 1 only
  EXPECT_EQ(write(2, {7, 7, 7, 7}), ENOSPC);
  EXPECT_EQ(write(1, {8, 8, 8, 8}), 0);  // rewriting inside the file still works
  EXPECT_EQ(folder.bytes_of("FULL").size(), 16u);

  // One failing read returns EIO with the buffer untouched. The next read succeeds and shows the
  // last good write, 8 8 8 8.
  unit->faults.failing_reads = 1;
  Word ios = -1;
  EXPECT_EQ(read(1, 4, ios), (std::vector<Word>{77, 77, 77, 77}));
  EXPECT_EQ(ios, EIO);
  EXPECT_EQ(read(1, 4, ios), (std::vector<Word>{8, 8, 8, 8}));
}

// Each malformed request must be refused with kIosBadRequest, both for reading and for writing,
// and must leave the file at its 16 bytes.
TEST_F(RecordIo, RequestsOutsideTheUnitAreRefused) {
  open_unit("BOUNDS");
  ASSERT_EQ(write(1, {1, 2, 3, 4}), 0);
  std::array<Word, 2> small{};
  std::array<Word, 8> large{};
  struct Case {
    const char* what;
    int unit;
    Word rec;
    std::span<Word> buf;
    int n;
  };
  const Case cases[] = {
      {"unit not connected", 36, 1, large, 4},
      {"unit below 30", 29, 1, large, 4},
      {"unit above 41", 42, 1, large, 4},
      {"record 0", kUnit, 0, large, 4},
      {"negative record", kUnit, -3, large, 4},
      {"more words than the record", kUnit, 1, large, 5},
      {"more words than the buffer", kUnit, 1, small, 3},
      {"negative count", kUnit, 1, large, -1},
  };
  for (const Case& c : cases) {
    Word ios = 0;
    RIOIN(ctx->storage, c.unit, c.rec, c.buf, c.n, ios);
    EXPECT_EQ(ios, kIosBadRequest) << "read: " << c.what;
    // Record 0 means the next record in turn for RIOOUT, so it is tested on reads only.
    if (c.rec == 0) continue;  // record 0 is valid for writes
    ios = 0;
    RIOOUT(ctx->storage, c.unit, c.rec, c.buf, c.n, ios);
    EXPECT_EQ(ios, kIosBadRequest) << "write: " << c.what;
  }
  EXPECT_EQ(folder.bytes_of("BOUNDS").size(), 16u);

  Word ios = 0;
  // Names that are blank, hold a NUL, or lead outside the working folder are refused before any
  // file is touched.
  RIOOPN(ctx->storage, ctx->platform, make_name8(""), kUnit, kLenw, ios);
  EXPECT_EQ(ios, kIosBadRequest) << "blank name";
  Name8 with_nul = make_name8("AB");
  with_nul.w[0] = make_word("A") & 0xFF;  // "A" then a NUL byte
  RIOOPN(ctx->storage, ctx->platform, with_nul, kUnit, kLenw, ios);
  EXPECT_EQ(ios, kIosBadRequest) << "NUL in the name";
  RIOOPN(ctx->storage, ctx->platform, make_name8("/TMP/X1"), kUnit, kLenw, ios);
  EXPECT_EQ(ios, kIosBadRequest) << "a name leading out of the working folder";
  RIOOPN(ctx->storage, ctx->platform, make_name8("../X1"), kUnit, kLenw, ios);
  EXPECT_EQ(ios, kIosBadRequest) << "a name leading out of the working folder";
}

// A file newly made by RIOOPN is marked created and has mode 0600. Opening the same file on unit
// 36 finds it already there and reads what unit 35 wrote.
TEST_F(RecordIo, OpenCreatesPrivateFilesAndKeepsExistingContent) {
  open_unit("NEW");
  EXPECT_TRUE(ctx->storage.direct_units.find(kUnit)->created);
  struct stat info {};
  ASSERT_EQ(::stat((folder.path() / "NEW").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(write(1, {4, 3, 2, 1}), 0);

  open_unit("NEW", 36);
  EXPECT_FALSE(ctx->storage.direct_units.find(36)->created);
  Word ios = -1;
  EXPECT_EQ(read(1, 4, ios, 36), (std::vector<Word>{4, 3, 2, 1}));

  // An injected open fault on unconnected unit 37 gives EACCES, and no file named OTHER is made.
  ctx->storage.direct_units.find(37)->faults.failing_opens = 1;
  RIOOPN(ctx->storage, ctx->platform, make_name8("OTHER"), 37, kLenw, ios);
  EXPECT_EQ(ios, EACCES);
  EXPECT_FALSE(folder.exists("OTHER"));
}

// DROPF deletes a connected file and disconnects its unit. It also deletes a loose file named with
// trailing blanks, and quietly does nothing for a missing or blank name.
TEST_F(RecordIo, DropfDeletesConnectedAndUnconnectedFilesAndIgnoresMissingOnes) {
  open_unit("GONE");
  ASSERT_EQ(write(1, {1}), 0);
  folder.write_bytes("LOOSE", {1, 2, 3, 4});
  folder.write_bytes("KEPT", {1, 2, 3, 4});

  DROPF(ctx->storage, ctx->platform, make_name8("GONE"));
  DROPF(ctx->storage, ctx->platform, make_name8("LOOSE   "));
  DROPF(ctx->storage, ctx->platform, make_name8("MISSING"));
  DROPF(ctx->storage, ctx->platform, make_name8(""));

  EXPECT_FALSE(folder.exists("GONE"));
  EXPECT_FALSE(folder.exists("LOOSE"));
  EXPECT_TRUE(folder.exists("KEPT"));
  EXPECT_FALSE(ctx->storage.direct_units.find(kUnit)->connected());
  EXPECT_EQ(write(1, {1}), kIosBadRequest);
}

}  // namespace
}  // namespace zel
